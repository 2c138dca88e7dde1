# Cross-builds for 64-bit Windows with Debian's mingw-w64 compilers, the
# -posix flavour (its libstdc++ has std::thread and std::mutex).
# QUORVANE_WINDOWS_PREFIX (a cache variable or the environment) names the
# folder of the cross-built libraries, by default the one that
# scripts/build-windows.sh fills; it is searched before the compilers' own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
if(NOT QUORVANE_WINDOWS_PREFIX AND DEFINED ENV{QUORVANE_WINDOWS_PREFIX})
  set(QUORVANE_WINDOWS_PREFIX "$ENV{QUORVANE_WINDOWS_PREFIX}")
elseif(NOT QUORVANE_WINDOWS_PREFIX AND DEFINED ENV{XDG_CACHE_HOME})
  set(QUORVANE_WINDOWS_PREFIX "$ENV{XDG_CACHE_HOME}/quorvane-windows/prefix")
elseif(NOT QUORVANE_WINDOWS_PREFIX)
  set(QUORVANE_WINDOWS_PREFIX "$ENV{HOME}/.cache/quorvane-windows/prefix")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVANE_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH ${QUORVANE_WINDOWS_PREFIX} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static libraries only: the program needs no DLL beyond the system's.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
