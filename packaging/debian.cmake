# Debian packages (cpack -G DEB from a release build):
#   quorvane-cli      the client, its keyring helper, man page, completions and
#                     config.example.toml (in /usr/share/doc/quorvane-cli)
#   quorvane-sandbox  the local broker for trying the client and for the demo
# The sandbox is a package of its own so that installing the client never
# brings a fake broker onto a trading machine.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane-cli)
set(CPACK_PACKAGE_VENDOR "Quorvane")
set(CPACK_PACKAGE_CONTACT "Quorvane CLI maintainers <maintainers@quorvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "One-shot console trading client for Interactive Brokers and DXtrade")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_COMPONENTS_ALL client sandbox)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (dpkg-dev) adds the shared libraries each program links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME quorvane-cli)
set(CPACK_DEBIAN_CLIENT_DESCRIPTION
  "One-shot console trading client for Interactive Brokers and DXtrade
 quorvane-cli connects to one brokerage account (Interactive Brokers through
 TWS or IB Gateway, or a DXtrade web platform), runs one command (account
 status, positions, orders, accounts, placing and cancelling orders, closing
 positions, look-ups, quotes) and ends. Credentials live in the Secret
 Service.")
# The New York trading day is read from the system's time zone data, and
# libcurl is loaded at run time (dlopen), where dpkg-shlibdeps cannot see it.
# The credential store is a Secret Service on the session bus.
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "tzdata, libcurl4")
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "gnome-keyring, ca-certificates")

set(CPACK_DEBIAN_SANDBOX_PACKAGE_NAME quorvane-sandbox)
set(CPACK_DEBIAN_SANDBOX_DESCRIPTION
  "Local DXtrade platform and TWS gateway for trying quorvane-cli
 quorvane-sandbox serves a DXtrade web platform and a TWS API gateway on
 loopback with a built-in paper account, for trying quorvane-cli without a
 broker account.")
set(CPACK_DEBIAN_SANDBOX_PACKAGE_SUGGESTS "quorvane-cli")

include(CPack)
