/*
 * Runs the probe program with areas to query as arguments and compares what it prints. A separate
 * process is needed because an area's answer is cached for the life of the process.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "process_runner.hpp"

namespace quorvane::testing {
namespace {

TEST(DebugSwitchTest, SetMeansOnWhateverTheValueUnlessItIsNotUnicode) {
  const struct {
    // Absent and empty differ: nullopt stands for an unset variable, which means off, while an
    // empty string is set and means on.
    std::optional<std::string> value;
    const char* expected;
  } cases[] = {
      {std::nullopt, "state=off\npush=off\nrest=off\n"},
      {"", "state=on\npush=on\nrest=on\n"},
      {"0", "state=on\npush=on\nrest=on\n"},
      {"false", "state=on\npush=on\nrest=on\n"},
      {"1", "state=on\npush=on\nrest=on\n"},
      {"caf\xc3\xa9", "state=on\npush=on\nrest=on\n"},
      {"caf\xe9", "state=off\npush=off\nrest=off\n"},
      {"\xff", "state=off\npush=off\nrest=off\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    const ProcessResult result = run_process(QUORVANE_DEBUG_PROBE_PATH, {"state", "push", "rest"},
                                             {{"QUORVANE_DEBUG", c.value}});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, c.expected);
  }
}

// Each area reads the variable at its own first query and keeps the answer.
TEST(DebugSwitchTest, EachAreaCachesItsFirstAnswer) {
  // The arguments run left to right. "state" is first asked while unset, so it stays off after
  // set=1; "push" is first asked after set=1, so it stays on after unset; "rest" is first asked
  // after unset and is off.
  const ProcessResult result =
      run_process(QUORVANE_DEBUG_PROBE_PATH,
                  {"state", "set=1", "state", "push", "unset", "push", "rest", "state"},
                  {{"QUORVANE_DEBUG", std::nullopt}});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "state=off\nstate=off\npush=on\npush=on\nrest=off\nstate=off\n");
}

}  // namespace
}  // namespace quorvane::testing
