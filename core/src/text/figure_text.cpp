#include "text/figure_text.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>

namespace quorvane {

std::string plain_decimal_text(double value) {
  // Fixed notation at the shortest length that reads back as the value;
  // 2^53 and the smallest doubles need at most a few hundred characters.
  std::array<char, 400> digits{};
  const auto [end, error] =
      std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
  if (error != std::errc()) {
    return "?";
  }
  return std::string(digits.data(), end);
}

std::string seconds_text(std::chrono::milliseconds wait) {
  return fmt::format("{:g} s", static_cast<double>(wait.count()) / 1000.0);
}

}  // namespace quorvane
