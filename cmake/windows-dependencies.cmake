# The libraries of the Windows build, from QUORVANE_WINDOWS_PREFIX (filled by
# scripts/build-windows.sh): OpenSSL, libcurl and date/tz cross-built
# statically, the header-only libraries as Debian's headers.
if(NOT QUORVANE_WINDOWS_PREFIX)
  message(FATAL_ERROR "QUORVANE_WINDOWS_PREFIX is not set; run scripts/build-windows.sh")
endif()
set(prefix_include ${QUORVANE_WINDOWS_PREFIX}/include)

set(OPENSSL_ROOT_DIR ${QUORVANE_WINDOWS_PREFIX})
set(OPENSSL_USE_STATIC_LIBS TRUE)
find_package(OpenSSL REQUIRED)
# OpenSSL's own needs on Windows: sockets, the certificate store, the
# system's random source.
set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32 bcrypt)
set(ZLIB_LIBRARY /usr/x86_64-w64-mingw32/lib/libz.a)
set(ZLIB_INCLUDE_DIR /usr/x86_64-w64-mingw32/include)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED CONFIG PATHS ${QUORVANE_WINDOWS_PREFIX}/lib/cmake/CURL NO_DEFAULT_PATH)

function(quorvane_header_library target)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${prefix_include})
endfunction()
quorvane_header_library(Boost::boost)
# Asio on Windows: Winsock and the system's minimum of Windows 10.
set_property(TARGET Boost::boost PROPERTY INTERFACE_COMPILE_DEFINITIONS _WIN32_WINNT=0x0A00
  WIN32_LEAN_AND_MEAN NOMINMAX)
set_property(TARGET Boost::boost PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 mswsock)
quorvane_header_library(fmt::fmt-header-only)
set_property(TARGET fmt::fmt-header-only PROPERTY INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
quorvane_header_library(nlohmann_json::nlohmann_json)
quorvane_header_library(CLI11::CLI11)
quorvane_header_library(date::date)
# date/tz reads the IANA text data beside the program (see platform/time_zone_data).
add_library(date::date-tz STATIC IMPORTED GLOBAL)
set_target_properties(date::date-tz PROPERTIES
  IMPORTED_LOCATION ${QUORVANE_WINDOWS_PREFIX}/lib/libdate-tz.a
  INTERFACE_INCLUDE_DIRECTORIES ${prefix_include}
  INTERFACE_COMPILE_DEFINITIONS "USE_OS_TZDB=0;HAS_REMOTE_API=0;AUTO_DOWNLOAD=0"
  INTERFACE_LINK_LIBRARIES "date::date;ole32;shell32")
set(QUORVANE_TZDATA_DIR ${QUORVANE_WINDOWS_PREFIX}/share/tzdata)

# Copies the zone data beside a program, as in the shipped zip; on every
# build, so a refreshed cache reaches the build folder.
function(quorvane_tzdata_beside target)
  add_custom_target(${target}_tzdata ALL
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${QUORVANE_TZDATA_DIR}
      $<TARGET_FILE_DIR:${target}>/tzdata
    VERBATIM)
endfunction()
