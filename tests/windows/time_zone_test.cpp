#include <gtest/gtest.h>

#include <chrono>

#include "time/new_york_day.hpp"

namespace quorvane {
namespace {

using namespace std::chrono;

system_clock::time_point utc(year_month_day date, nanoseconds time_of_day) {
  return time_point_cast<system_clock::duration>(sys_days{date} + time_of_day);
}

// The rules come from the text data beside the program. New York changes
// its clocks on 2026-03-08 and 2026-11-01, both at 02:00.
TEST(WindowsTimeZones, NewYorkMidnightAcrossBothClockChanges) {
  struct Case {
    system_clock::time_point now;
    std::int64_t from_ms;
    const char* from_text;
  };
  const Case cases[] = {
      {utc(2026y / 3 / 8, 20h + 30min), 1772946000000, "2026-03-08 00:00:00 EST"},
      {utc(2026y / 3 / 9, 20h + 30min), 1773028800000, "2026-03-09 00:00:00 EDT"},
      {utc(2026y / 11 / 1, 15h), 1793505600000, "2026-11-01 00:00:00 EDT"},
      {utc(2026y / 11 / 2, 15h), 1793595600000, "2026-11-02 00:00:00 EST"},
      // 03:30 UTC on the 9th is still the 8th in New York.
      {utc(2026y / 3 / 9, 3h + 30min), 1772946000000, "2026-03-08 00:00:00 EST"},
  };
  for (const Case& c : cases) {
    auto window = new_york_day_window(LocalInstant{c.now, 9h});
    ASSERT_TRUE(window) << window.error().message();
    EXPECT_EQ(window->from_ms, c.from_ms) << c.from_text;
    EXPECT_EQ(window->from_text, c.from_text);
    EXPECT_EQ(window->to_ms, duration_cast<milliseconds>(c.now.time_since_epoch()).count());
  }
}

TEST(WindowsTimeZones, MachineOffsetComesFromTheSystemZone) {
  auto now = current_new_york_day_window();
  ASSERT_TRUE(now) << now.error().message();
  EXPECT_LE(now->from_ms, now->to_ms);
  EXPECT_LT(now->to_ms - now->from_ms, 25LL * 3600 * 1000);
}

}  // namespace
}  // namespace quorvane
