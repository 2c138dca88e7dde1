#include "time/new_york_day.hpp"

#include <date/tz.h>
#include <fmt/format.h>

#include <exception>

#include "time/time_zone_data.hpp"

namespace quorvane {

namespace {

using std::chrono::milliseconds;

constexpr const char* kZoneName = "America/New_York";
constexpr const char* kMidnightFailure = "failed to compute midnight ET";

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

std::int64_t epoch_ms(std::chrono::system_clock::time_point instant) {
  return std::chrono::floor<milliseconds>(instant.time_since_epoch()).count();
}

}  // namespace

Result<DayWindow> new_york_day_window(const LocalInstant& now) {
  const date::time_zone* zone = nullptr;
  try {
    use_time_zone_data();
    zone = date::locate_zone(kZoneName);
  } catch (const std::exception& missing) {
    return BrokerError::config(fmt::format("{}: no time-zone data for {} ({}); {}",
                                           kMidnightFailure, kZoneName, trimmed(missing.what()),
                                           time_zone_data_hint()));
  }

  // The day is New York's own: the machine's date can be a day ahead of it
  // (east of New York) or behind it (west), and its midnight would then fall
  // after now or a day early.
  const date::local_days new_york_date = date::floor<date::days>(zone->to_local(now.instant));
  DayWindow window;
  try {
    // Throws when the wall time is skipped or repeated by a clock change.
    const date::sys_seconds midnight = zone->to_sys(date::local_seconds(new_york_date));
    window.from_ms = epoch_ms(midnight);
    window.from_text = date::format("%F %T %Z", date::zoned_seconds(zone, midnight));
  } catch (const std::exception&) {
    return BrokerError::config(kMidnightFailure);
  }
  window.to_ms = epoch_ms(now.instant);
  window.to_text = local_instant_text(now);
  return window;
}

Result<DayWindow> current_new_york_day_window() {
  auto now = local_instant(std::chrono::system_clock::now());
  if (!now) {
    return std::move(now).error();
  }
  return new_york_day_window(*now);
}

}  // namespace quorvane
