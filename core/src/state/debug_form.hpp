#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// Values as diagnostic lines show them: absent values as None or Some(...),
// texts quoted with escapes, lists as [...], maps as {...}.

// "AAPL" -> "\"AAPL\""; quotes, backslashes, controls, invisible format
// characters and combining marks are escaped so the line shows exactly what
// arrived.
std::string debug_form(std::string_view text);

// Shortest text that reads back as the same value, always with a fraction or
// an exponent: 1.0, 0.1, 1234.5, 1e16, 1e-5, NaN, inf.
std::string debug_form(double value);

template <typename T>
std::string debug_form(const std::optional<T>& value);
template <typename T>
std::string debug_form(const std::vector<T>& values);
template <typename Key, typename Value>
std::string debug_form(const std::map<Key, Value>& entries);

template <typename T>
std::string debug_form(const std::optional<T>& value) {
  if (!value) {
    return "None";
  }
  return "Some(" + debug_form(*value) + ")";
}

template <typename T>
std::string debug_form(const std::vector<T>& values) {
  std::string out = "[";
  for (const T& value : values) {
    if (out.size() > 1) {
      out += ", ";
    }
    out += debug_form(value);
  }
  return out + "]";
}

template <typename Key, typename Value>
std::string debug_form(const std::map<Key, Value>& entries) {
  std::string out = "{";
  for (const auto& [key, value] : entries) {
    if (out.size() > 1) {
      out += ", ";
    }
    out += debug_form(key) + ": " + debug_form(value);
  }
  return out + "}";
}

}  // namespace quorvane
