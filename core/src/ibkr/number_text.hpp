#pragma once

#include <optional>
#include <string_view>

namespace quorvane::ibkr {

// Decimal notation with optional sign, fraction and exponent, or the words
// for infinity and not-a-number; the whole text must be the number, no
// spaces around it.
std::optional<double> parse_number(std::string_view text);

}  // namespace quorvane::ibkr
