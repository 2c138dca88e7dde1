#pragma once

#include <cstdint>
#include <string>

#include "broker/result.hpp"
#include "time/local_instant.hpp"

namespace quorvane {

// The current New York trading day as the history request asks for it.
struct DayWindow {
  std::int64_t from_ms = 0;  // New York midnight, epoch milliseconds
  std::int64_t to_ms = 0;    // now, epoch milliseconds
  std::string from_text;     // "2026-03-03 00:00:00 EST"
  std::string to_text;       // local_instant_text of now
};

// From midnight of New York's calendar date at now until now; the machine's
// own zone only shapes the text of now.
// The zone's rules come from the system's zoneinfo. Fails with a Config error
// whose message starts "failed to compute midnight ET": bare when the zone
// cannot place that midnight, followed by the reason when the zone data
// cannot be read.
Result<DayWindow> new_york_day_window(const LocalInstant& now);

// The window of the current day, from the system clock and the machine's zone.
Result<DayWindow> current_new_york_day_window();

}  // namespace quorvane
