#pragma once

#include <string>
#include <string_view>

#include "text/figure_text.hpp"

namespace quorvane {

// Why the text of a quantity or price cannot be sent exactly as typed, or
// empty when it can. It must be a plain positive decimal (digits with an
// optional point: "10", "0.5", ".25", "172.50"; no sign, exponent,
// hexadecimal or words), at most 2^53 (up to which every whole number is a
// double, a 64-bit integer and a JSON number alike), and read into a
// double that prints back as the same decimal (no digits lost).
std::string plain_decimal_problem(std::string_view text);

}  // namespace quorvane
