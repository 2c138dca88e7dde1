/*
 * Formats instants as UTC text with integer and calendar arithmetic alone. format_utc_time reduces
 * its instant to milliseconds and hands it to format_epoch_ms, which does the range check and the
 * formatting.
 */
#include "dxtrade/push/epoch_time_text.hpp"

#include <fmt/compile.h>

namespace quorvane {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

// 0000-01-01T00:00:00Z and 10000-01-01T00:00:00Z in epoch milliseconds.
constexpr std::int64_t kFirstMs = -62'167'219'200'000;
constexpr std::int64_t kEndMs = 253'402'300'800'000;

constexpr std::int64_t kMsPerDay = 86'400'000;

// Division that rounds toward negative infinity.
constexpr std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
  // Built-in division rounds toward zero, so a negative remainder needs one step down: -1 /
  // 86400000 is 0 with remainder -1, giving -1. This holds for positive divisors only.
  const std::int64_t quotient = value / divisor;
  return (value % divisor < 0) ? quotient - 1 : quotient;
}

}  // namespace

std::string format_epoch_ms(std::int64_t ms) {
  if (ms < kFirstMs || ms >= kEndMs) {
    return {};
  }
  // With the day rounded down, the rest is never negative: ms = -1 gives day -1 and second 86399,
  // hence 1969-12-31T23:59:59Z.
  const std::int64_t day = floor_div(ms, kMsPerDay);
  const std::int64_t second_of_day = (ms - day * kMsPerDay) / 1000;
  const std::chrono::year_month_day date{sys_days{days{day}}};
  // Compiled once: a big account's order listing formats tens of thousands.
  return fmt::format(FMT_COMPILE("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z"),
                     static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                     static_cast<unsigned>(date.day()), second_of_day / 3600,
                     second_of_day / 60 % 60, second_of_day % 60);
}

std::string format_utc_time(std::chrono::system_clock::time_point instant) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  return format_epoch_ms(duration_cast<milliseconds>(instant.time_since_epoch()).count());
}

}  // namespace quorvane
