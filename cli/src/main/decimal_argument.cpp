#include "main/decimal_argument.hpp"

#include <cstdlib>

namespace quorvane {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Digits with at most one point and at least one digit.
bool is_plain_decimal(std::string_view text) {
  bool point = false;
  bool digit = false;
  for (const char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (is_digit(c)) {
      digit = true;
    } else {
      return false;
    }
  }
  return digit;
}

// The decimal without leading zeros of its whole part, trailing zeros of
// its fraction and a point with nothing behind it; "0" for zero.
std::string canonical_decimal(std::string_view text) {
  std::string whole(text.substr(0, text.find('.')));
  std::string fraction(text.find('.') == std::string_view::npos ? std::string_view()
                                                                : text.substr(text.find('.') + 1));
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  fraction.erase(std::min(fraction.find_last_not_of('0') + 1, fraction.size()));
  if (whole.empty()) {
    whole = "0";
  }
  return fraction.empty() ? whole : whole + "." + fraction;
}

// Whether a canonical decimal lies above 2^53, told from its digits: its
// double may have been rounded down to 2^53.
bool above_largest_exact(const std::string& canonical) {
  constexpr std::string_view kLargest = "9007199254740992";
  const std::string_view whole = std::string_view(canonical).substr(0, canonical.find('.'));
  if (whole.size() != kLargest.size()) {
    return whole.size() > kLargest.size();
  }
  return whole > kLargest || (whole == kLargest && whole.size() < canonical.size());
}

}  // namespace

std::string plain_decimal_problem(std::string_view text) {
  if (!is_plain_decimal(text)) {
    return "must be a plain decimal number such as 10 or 0.5 (no sign, exponent or hexadecimal)";
  }
  const std::string typed(text);
  const double value = std::strtod(typed.c_str(), nullptr);
  const std::string canonical = canonical_decimal(text);
  if (value <= 0) {
    return "must be a positive number";
  }
  if (above_largest_exact(canonical)) {
    return "must be at most 9007199254740992 (2^53), the largest figure that is sent exactly";
  }
  if (plain_decimal_text(value) != canonical) {
    return "has more digits than can be sent exactly; it would go out as " +
           plain_decimal_text(value);
  }
  return {};
}

}  // namespace quorvane
