#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// The exchange between the Secret Service store and its helper program: one
// request on the helper's standard input, one reply on its standard output.
// Each is a list of fields written as netstrings ("5:hello,"), so secrets of
// any bytes pass unchanged.
//   requests: get <service> <user> | set <service> <user> <secret>
//   replies:  ok [<secret>]        | error <message>
inline constexpr const char* kKeyringHelperName = "quorvane-keyring";

std::string encode_fields(const std::vector<std::string>& fields);

// The fields of `text`, or nothing when it is not a whole list of netstrings.
std::optional<std::vector<std::string>> decode_fields(std::string_view text);

}  // namespace quorvane
