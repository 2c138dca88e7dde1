#pragma once

#include <chrono>
#include <string>

namespace quorvane {

// A figure as the summary shows it and the broker is sent it: the shortest
// plain decimal that reads back as `value`, never an exponent ("0.00001",
// "1000000000000000").
std::string plain_decimal_text(double value);

// A wait as the user reads it: "5 s", "0.25 s".
std::string seconds_text(std::chrono::milliseconds wait);

}  // namespace quorvane
