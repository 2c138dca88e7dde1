// watch: the account's events and quotes as lines, and as JSON lines, for a
// given time.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli_run.hpp"
#include "dxtrade/scenario.hpp"
#include "sandbox_process.hpp"

namespace quorvane::testing {
namespace {

using json = nlohmann::json;

// Runs the watch command for one second against a sandbox with the default scenario and checks
// what it printed. One test looks for fixed fragments in the plain text, then reads the sandbox's
// request log for the subscription; the other parses standard output line by line. Each test
// starts its own sandbox, and the arguments it passes to the helper set the symbols, the format
// and the duration.
ProcessResult watch(const SandboxProcess& sandbox, const std::vector<std::string>& arguments) {
  CliOptions options;
  options.command = "watch";
  options.arguments = arguments;
  return run_cli(sandbox.base_url(), "id = \"DXP-1001\"", options);
}

TEST(WatchCli, PrintsTheAccountAndItsQuotesAsLinesForTheGivenTime) {
  const auto sandbox = SandboxProcess::start({{"dxtrade", sandbox::dxtrade::default_scenario()}});
  ASSERT_TRUE(sandbox);
  const ProcessResult result = watch(*sandbox, {"TSLA", "--for", "1"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  // Each fragment begins at the Z, so what stands before it on the line is not compared. A closing
  // newline also pins the end of the line; the metrics fragment leaves it open.
  for (const char* part :
       {"Z metrics equity 101,234.50 cash 65,000.00 available 84,210.55 open P&L 1,234.50",
        "Z position AAPL 100 avg 189.50\n", "Z position MSFT -20 avg 421.00\n",
        "Z order 501001 BUY 10 TSLA LIMIT 240.50 WORKING filled 0\n",
        "Z quote TSLA bid 238.10 ask 238.24 last 238.17\n", "Z instruments TSLA, AAPL, MSFT\n"}) {
    EXPECT_NE(result.out.find(part), std::string::npos) << part << "\n" << result.out;
  }
  EXPECT_EQ(result.out.find("position ?"), std::string::npos) << result.out;
  const auto subscribed = requests_to(sandbox->request_log(), "/api/marketdata");
  // Stops the test here, since front() on an empty vector is undefined.
  ASSERT_FALSE(subscribed.empty());
  EXPECT_NE(subscribed.front().at("body").get<std::string>().find("TSLA"), std::string::npos);
}

TEST(WatchCli, JsonIsOneObjectPerLine) {
  const auto sandbox = SandboxProcess::start({{"dxtrade", sandbox::dxtrade::default_scenario()}});
  ASSERT_TRUE(sandbox);
  const ProcessResult result = watch(*sandbox, {"--json", "--for", "1"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  std::istringstream lines(result.out);
  std::string line;
  int quotes = 0;
  int count = 0;
  while (std::getline(lines, line)) {
    // A line that is not JSON makes parse throw, which fails the test.
    const json document = json::parse(line);
    ++count;
    ASSERT_TRUE(document.is_object()) << line;
    EXPECT_TRUE(document.at("time").is_string()) << line;
    if (document.at("event") == "quote") {
      ++quotes;
      EXPECT_TRUE(document.at("quote").contains("bid")) << line;
    }
  }
  // At least five lines, at least three of them quotes. Without these bounds an empty output would
  // pass, as the loop would check nothing.
  EXPECT_GT(count, 4) << result.out;
  EXPECT_GE(quotes, 3) << result.out;
}

}  // namespace
}  // namespace quorvane::testing
