#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "broker/result.hpp"

namespace quorvane {

// Deepest nesting of arrays and objects that parse_json_strict accepts; deeper
// values would make recursive walks over the value (dump, copy) exhaust the stack.
inline constexpr std::size_t kMaxJsonDepth = 512;

// Parses one JSON text in a single pass. Unlike nlohmann's own parser, an
// object that repeats a key fails with "duplicate field `{key}`" instead of
// silently keeping the last value. Integers stay integers (number_integer or
// number_unsigned); numbers written with a fraction or exponent are floats.
// Anything after the value other than white space is an error. Failures are
// BrokerError::json with the reader's message; nothing is thrown.
Result<nlohmann::json> parse_json_strict(std::string_view text);

}  // namespace quorvane
