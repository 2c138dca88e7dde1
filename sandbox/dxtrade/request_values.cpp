/*
 * Small readers for request data that report a missing or wrongly shaped value as nullopt, so
 * handlers can test one result instead of catching exceptions.
 */
#include "dxtrade/request_values.hpp"

#include <charconv>
#include <chrono>

namespace quorvane::sandbox::dxtrade {

using nlohmann::json;

std::optional<json> json_object_body(const HttpRequest& request) {
  // With exceptions off, malformed text yields a discarded value, which also fails is_object.
  json body = json::parse(request.body, nullptr, false);
  if (!body.is_object()) {
    return std::nullopt;
  }
  return body;
}

std::optional<std::int64_t> integer_query(const HttpRequest& request, std::string_view name) {
  const auto text = request.query_value(name);
  if (!text || text->empty()) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  // Both checks are needed: "12x" parses as 12 but stops early, and an out-of-range number sets
  // error.
  if (error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> string_member(const json& object, const char* key) {
  const auto found = object.find(key);
  // find returns end() on a non-object too.
  if (found == object.end() || !found->is_string()) {
    return std::nullopt;
  }
  return found->get<std::string>();
}

std::optional<std::vector<std::string>> string_list_member(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_array()) {
    return std::nullopt;
  }
  std::vector<std::string> values;
  for (const auto& element : *found) {
    if (!element.is_string()) {
      // One non-string element rejects the whole list; an empty array gives an empty list.
      return std::nullopt;
    }
    values.push_back(element.get<std::string>());
  }
  return values;
}

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace quorvane::sandbox::dxtrade
