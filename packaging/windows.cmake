# The Windows zip (cpack from the windows preset, or scripts/build-windows.sh
# --zip): quorvane-cli-<version>-windows-x86_64.zip with the program, the
# time-zone data it reads beside itself (with windowsZones.xml), the example
# configuration and a short README.
install(DIRECTORY ${QUORVANE_TZDATA_DIR}/ DESTINATION tzdata COMPONENT client)
install(FILES ${PROJECT_SOURCE_DIR}/config.example.toml DESTINATION . COMPONENT client)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt DESTINATION . COMPONENT client)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quorvane-cli)
set(CPACK_PACKAGE_VENDOR "Quorvane")
set(CPACK_PACKAGE_FILE_NAME quorvane-cli-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_COMPONENTS_ALL client)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
include(CPack)
