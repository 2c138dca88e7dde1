#pragma once

#include <chrono>
#include <string>

#include "broker/result.hpp"

namespace quorvane {

// An instant with the machine's UTC offset at that instant.
struct LocalInstant {
  std::chrono::system_clock::time_point instant;
  std::chrono::seconds utc_offset{0};
};

// Reads the offset from the C library's local zone, so a changed TZ variable
// is honoured. Fails only when the C library cannot convert the instant.
Result<LocalInstant> local_instant(std::chrono::system_clock::time_point instant);

// Local date, time and offset, "2026-03-03 10:15:30 +09:00"; the seconds
// carry 3, 6 or 9 fractional digits, as many as the instant needs, and none
// when it falls on a whole second.
std::string local_instant_text(const LocalInstant& local);

}  // namespace quorvane
