#pragma once

#include <chrono>
#include <optional>

namespace quorvane {

// The machine's offset from UTC at `instant`, from the C library's local zone
// (one file per platform), read again on each call so a changed TZ variable
// is honoured; none when the C library cannot convert the instant.
std::optional<std::chrono::seconds> machine_utc_offset(
    std::chrono::system_clock::time_point instant);

}  // namespace quorvane
