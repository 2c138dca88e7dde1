#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// How stored credentials are named: one rule for every platform's store.
//
// A DXtrade user name and password belong to the platform they were given
// for, named by its origin: the scheme, host and port of the configured
// base_url, scheme and host in lower case, the scheme's default port left out
// (https://dx.example.com, http://127.0.0.1:8080). The pair of one platform
// is two entries of the service "quorvane:<origin>":
//
//   service "quorvane:https://dx.example.com", entry "username": the user name
//   service "quorvane:https://dx.example.com", entry "password": the password
//
// so the pairs of several platforms sit side by side and a login reads only
// the pair of the origin it connects to. How each store spells (service,
// entry):
//   Secret Service: an item with the attributes service=<service> and
//     username=<entry>, labelled "<service> <entry>".
//   Windows Credential Manager: a generic credential whose target name is
//     "<entry>.<service>" (password.quorvane:https://dx.example.com), whose
//     user name is <entry> and whose secret is the text as UTF-16.
//
// Earlier versions stored one pair under the service "quorvane" itself, for
// no platform in particular. The first DXtrade login that finds no pair of
// its own takes that pair over: stores it under its origin, removes the old
// entries, and says so once.
//
// Interactive Brokers logs in through TWS or IB Gateway and needs no stored
// credentials; nothing is stored or read for it.

inline constexpr std::string_view kUsernameEntry = "username";
inline constexpr std::string_view kPasswordEntry = "password";

// The service of the pair that earlier versions stored for no platform.
inline constexpr std::string_view kLegacyCredentialService = "quorvane";

// The origin of a web address, or nothing when it is not an http:// or
// https:// address with a host (and, if given, a port from 1 to 65535).
// User information before an '@' is not part of the origin.
std::optional<std::string> platform_origin(std::string_view base_url);

// The service under which the pair of `origin` (as platform_origin gives it)
// is stored: "quorvane:<origin>".
std::string credential_service(std::string_view origin);

}  // namespace quorvane
