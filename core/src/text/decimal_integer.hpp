#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace quorvane {

// A decimal integer of type Integer: an optional leading "+" or "-", then
// digits only, within the type's range. Anything else is nothing.
template <typename Integer>
std::optional<Integer> parse_decimal_integer(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) {
      return std::nullopt;
    }
  }
  if (text.empty()) {
    return std::nullopt;
  }
  Integer value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return value;
}

}  // namespace quorvane
