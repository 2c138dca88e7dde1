#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http_exchange.hpp"

namespace quorvane::sandbox::dxtrade {

// The request body when it is a JSON object.
std::optional<nlohmann::json> json_object_body(const HttpRequest& request);

// A query value that is a signed decimal integer (digits with an optional
// leading "-"), nothing else.
std::optional<std::int64_t> integer_query(const HttpRequest& request, std::string_view name);

// The member when it is a string.
std::optional<std::string> string_member(const nlohmann::json& object, const char* key);

// The member when it is an array of strings.
std::optional<std::vector<std::string>> string_list_member(const nlohmann::json& object,
                                                           const char* key);

// Milliseconds since the Unix epoch, as platform time stamps count.
std::int64_t now_ms();

}  // namespace quorvane::sandbox::dxtrade
