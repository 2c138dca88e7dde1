/*
 * Checks that epoch milliseconds and system clock instants are written as UTC text with whole
 * seconds, including dates before 1970 and values out of range.
 */
#include "dxtrade/push/epoch_time_text.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace quorvane {
namespace {

// Rounding goes down, not towards zero: -1 ms belongs to second -1, 23:59:59, and -1001 ms to
// second -2, 23:59:58. Years 0000 to 9999 can be written; one millisecond past either end gives
// empty text.
TEST(FormatEpochMs, WritesUtcSecondsAndFloorsNegativeMilliseconds) {
  struct Case {
    std::int64_t ms;
    std::string text;
  };
  const std::vector<Case> cases = {
      {0, "1970-01-01T00:00:00Z"},
      {999, "1970-01-01T00:00:00Z"},
      {1700000000123, "2023-11-14T22:13:20Z"},
      {951782400000, "2000-02-29T00:00:00Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {-1000, "1969-12-31T23:59:59Z"},
      {-1001, "1969-12-31T23:59:58Z"},
      {-86400000, "1969-12-31T00:00:00Z"},
      {-86400001, "1969-12-30T23:59:59Z"},
      {253402300799999, "9999-12-31T23:59:59Z"},
      {-62167219200000, "0000-01-01T00:00:00Z"},
      {253402300800000, ""},
      {-62167219200001, ""},
      {std::numeric_limits<std::int64_t>::max(), ""},
      {std::numeric_limits<std::int64_t>::min(), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_epoch_ms(c.ms), c.text) << c.ms;
  }
}

// The 999 ms are dropped, not rounded up to second 21.
TEST(FormatUtcTime, WritesTheGivenInstant) {
  const std::chrono::system_clock::time_point instant{std::chrono::milliseconds(1700000000999)};
  EXPECT_EQ(format_utc_time(instant), "2023-11-14T22:13:20Z");
}

}  // namespace
}  // namespace quorvane
