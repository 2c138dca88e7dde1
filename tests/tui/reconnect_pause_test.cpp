/*
 * Checks that the pause before each reconnect try grows with the failures so far and stops at a
 * cap.
 */
#include "live/reconnect_pause.hpp"

#include <gtest/gtest.h>

namespace quorvane::tui {
namespace {

using std::chrono::milliseconds;

// The pause is 1000 ms doubled per failure: five give 32000, cut to 30000. A count of 1000 must
// reach the cap without overflowing.
TEST(ReconnectPauseTest, EachFailedTryDoublesThePauseUpToTheCap) {
  const ReconnectPauses pauses;
  const struct {
    int failed_tries;
    milliseconds pause;
  } cases[] = {{0, milliseconds(1000)},  {1, milliseconds(2000)},  {2, milliseconds(4000)},
               {4, milliseconds(16000)}, {5, milliseconds(30000)}, {1000, milliseconds(30000)}};
  for (const auto& c : cases) {
    EXPECT_EQ(pauses.before_try(c.failed_tries), c.pause) << c.failed_tries;
  }
}

TEST(ReconnectPauseTest, TheTimeoutScaleShortensBaseAndCap) {
  const ReconnectPauses pauses = ReconnectPauses::scaled(0.1);
  EXPECT_EQ(pauses.before_try(0), milliseconds(100));
  EXPECT_EQ(pauses.before_try(3), milliseconds(800));
  EXPECT_EQ(pauses.before_try(9), milliseconds(3000));
}

}  // namespace
}  // namespace quorvane::tui
