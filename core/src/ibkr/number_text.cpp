/*
 * Reads a whole text as one double with std::from_chars, which ignores the locale.
 */
#include "ibkr/number_text.hpp"

#include <charconv>

namespace quorvane::ibkr {

std::optional<double> parse_number(std::string_view text) {
  // from_chars accepts no leading plus, so one is dropped; "+-5" keeps it and fails.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') {
    text.remove_prefix(1);
  }
  double value = 0.0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace quorvane::ibkr
