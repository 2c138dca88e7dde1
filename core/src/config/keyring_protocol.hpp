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
//   requests: get <service> <user> [<user>…] | set <service> <user> <secret>
//             | has <service> <user> | remove <service> <user>
//   replies:  one answer per user of a get, in order, ending at the first
//             failure; one answer to a set, a has or a remove
//   answers:  ok [<secret>] | error <message> | unreachable <message>; a
//             has is answered ok 1 (the entry exists) or ok 0
// "unreachable" says the Secret Service could not be reached at all (no
// session bus, nothing on it provides the service); "error" that it answered
// with a refusal (no such entry, a locked collection, a refused write).
inline constexpr const char* kKeyringHelperName = "quorvane-keyring";

inline constexpr std::string_view kAnswerOk = "ok";
inline constexpr std::string_view kAnswerError = "error";
inline constexpr std::string_view kAnswerUnreachable = "unreachable";
inline constexpr std::string_view kEntryExists = "1";
inline constexpr std::string_view kEntryMissing = "0";

std::string encode_fields(const std::vector<std::string>& fields);

// The fields of `text`, or nothing when it is not a whole list of netstrings.
std::optional<std::vector<std::string>> decode_fields(std::string_view text);

}  // namespace quorvane
