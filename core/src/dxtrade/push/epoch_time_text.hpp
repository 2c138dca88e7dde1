#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quorvane {

// Epoch milliseconds as UTC text "YYYY-MM-DDTHH:MM:SSZ"; the milliseconds are
// dropped, rounding toward the earlier second also before 1970. Instants
// whose year does not fit the four-digit field (before year 0 or after 9999)
// give the empty text.
std::string format_epoch_ms(std::int64_t ms);

// The given instant (by default now) in the same form.
std::string format_utc_time(
    std::chrono::system_clock::time_point instant = std::chrono::system_clock::now());

}  // namespace quorvane
