#include "time/new_york_day.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <optional>
#include <string>

namespace quorvane {
namespace {

using namespace std::chrono;

// Sets the machine's zone for the test's lifetime and puts the old one back.
class ScopedZone {
 public:
  explicit ScopedZone(const char* zone) {
    if (const char* old = ::getenv("TZ")) {
      old_ = old;
    }
    ::setenv("TZ", zone, 1);
  }
  ~ScopedZone() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ScopedZone(const ScopedZone&) = delete;
  ScopedZone& operator=(const ScopedZone&) = delete;

 private:
  std::optional<std::string> old_;
};

system_clock::time_point utc(year_month_day date, nanoseconds time_of_day) {
  return time_point_cast<system_clock::duration>(sys_days{date} + time_of_day);
}

// New York changes its clocks on 2026-03-08 and 2026-11-01, both at 02:00.
TEST(NewYorkDayWindow, StartsAtMidnightOfNewYorksDateAcrossBothClockChanges) {
  struct Case {
    const char* zone;
    system_clock::time_point now;
    std::int64_t from_ms;
    const char* from_text;
    std::int64_t to_ms;
    const char* to_text;
  };
  const Case cases[] = {
      // Tokyo is already on the 9th; New York is still on the day it springs
      // forward, whose midnight is EST.
      {"Asia/Tokyo", utc(2026y / 3 / 8, 20h + 30min), 1772946000000, "2026-03-08 00:00:00 EST",
       1773001800000, "2026-03-09 05:30:00 +09:00"},
      // The next day's midnight is EDT, an hour earlier in UTC.
      {"Asia/Tokyo", utc(2026y / 3 / 9, 20h + 30min), 1773028800000, "2026-03-09 00:00:00 EDT",
       1773088200000, "2026-03-10 05:30:00 +09:00"},
      // Los Angeles is still on the 8th while New York is on the 9th.
      {"America/Los_Angeles", utc(2026y / 3 / 9, 6h + 30min), 1773028800000,
       "2026-03-09 00:00:00 EDT", 1773037800000, "2026-03-08 23:30:00 -07:00"},
      // New York's midnight on its fall-back day is still EDT.
      {"Europe/London", utc(2026y / 11 / 1, 12h + 250ms), 1793505600000, "2026-11-01 00:00:00 EDT",
       1793534400250, "2026-11-01 12:00:00.250 +00:00"},
      // London is on the 2nd, New York still on the 1st.
      {"Europe/London", utc(2026y / 11 / 2, 30min), 1793505600000, "2026-11-01 00:00:00 EDT",
       1793579400000, "2026-11-02 00:30:00 +00:00"},
      {"Europe/London", utc(2026y / 11 / 2, 12h), 1793595600000, "2026-11-02 00:00:00 EST",
       1793620800000, "2026-11-02 12:00:00 +00:00"},
      {"Asia/Kathmandu", utc(2026y / 10 / 31, 20h + 123us), 1793419200000,
       "2026-10-31 00:00:00 EDT", 1793476800000, "2026-11-01 01:45:00.000123 +05:45"},
      // Just before New York's midnight, early in the UTC day.
      {"UTC", utc(2026y / 3 / 8, 4h + 59min + 59s + 123456789ns), 1772859600000,
       "2026-03-07 00:00:00 EST", 1772945999123, "2026-03-08 04:59:59.123456789 +00:00"},
  };
  for (const Case& c : cases) {
    const ScopedZone zone(c.zone);
    auto now = local_instant(c.now);
    ASSERT_TRUE(now.ok()) << c.zone;
    auto window = new_york_day_window(*now);
    ASSERT_TRUE(window.ok()) << c.zone << ": " << window.error().message();
    EXPECT_EQ(window->from_ms, c.from_ms) << c.zone << " " << c.to_text;
    EXPECT_EQ(window->from_text, c.from_text) << c.zone << " " << c.to_text;
    EXPECT_EQ(window->to_ms, c.to_ms) << c.zone << " " << c.to_text;
    EXPECT_EQ(window->to_text, c.to_text) << c.zone;
    EXPECT_LE(window->from_ms, window->to_ms) << c.zone << " " << c.to_text;
  }
}

TEST(LocalInstantText, WritesTheOffsetWithSecondsOnlyWhenItHasThem) {
  const system_clock::time_point noon = utc(2026y / 1 / 15, 12h);
  EXPECT_EQ(local_instant_text({noon, -5h}), "2026-01-15 07:00:00 -05:00");
  EXPECT_EQ(local_instant_text({noon, 5h + 30min + 15s}), "2026-01-15 17:30:15 +05:30:15");
  EXPECT_EQ(local_instant_text({noon + 1ms, 0s}), "2026-01-15 12:00:00.001 +00:00");
}

}  // namespace
}  // namespace quorvane
