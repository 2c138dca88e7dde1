// The real quorvane-cli against a sandbox platform whose push of one part of
// the account comes after the connect's collection has ended: no command
// shows the missing part as empty, and the parts that did arrive print as
// they always do.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_run.hpp"
#include "dxtrade/scenario.hpp"
#include "sandbox_process.hpp"

namespace quorvane::testing {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kAccount = "id = \"DXP-1001\"";

// The default platform with that message pushed long after the collection
// (0.15 s after ACCOUNTS at the tests' delay scale).
std::unique_ptr<SandboxProcess> platform_with_late(const char* message_type) {
  json dxtrade = sandbox::dxtrade::default_scenario();
  dxtrade["push"]["faults"] = {{{"late_ms", {{message_type, 3000}}}}};
  return SandboxProcess::start(json{{"dxtrade", dxtrade}});
}

ProcessResult run(const SandboxProcess& sandbox, const std::vector<std::string>& command) {
  CliOptions options;
  options.command = command.front();
  options.arguments.assign(command.begin() + 1, command.end());
  options.environment = {{"XDG_STATE_HOME", (sandbox.folder() / "state").string()}};
  options.limit = 30s;
  return run_cli(sandbox.base_url(), kAccount, options);
}

struct LateCase {
  const char* late;  // the message type pushed too late
  std::vector<std::string> command;
  const char* error;
};

TEST(DxTradeLatePush, NamesWhatNeverArrivedAndPrintsNothing) {
  const LateCase cases[] = {
      {"POSITIONS", {"positions"}, "positions were not received from the broker\n"},
      {"POSITIONS", {"positions", "--json"}, "positions were not received from the broker\n"},
      {"POSITIONS", {"status"}, "positions were not received from the broker\n"},
      {"POSITIONS", {"close", "AAPL", "--yes"}, "positions were not received from the broker\n"},
      {"ORDERS", {"orders", "--json"}, "orders were not received from the broker\n"},
      {"ACCOUNT_METRICS", {"status"}, "metrics were not received from the broker\n"},
  };
  for (const char* late : {"POSITIONS", "ORDERS", "ACCOUNT_METRICS"}) {
    const auto sandbox = platform_with_late(late);
    ASSERT_TRUE(sandbox);
    for (const LateCase& c : cases) {
      if (std::string(c.late) != late) {
        continue;
      }
      SCOPED_TRACE(std::string(late) + " late, " + c.command.front() +
                   (c.command.size() > 1 ? " " + c.command[1] : ""));
      const ProcessResult result = run(*sandbox, c.command);
      EXPECT_FALSE(result.timed_out);
      EXPECT_EQ(result.exit_status, 1) << result.out << result.err;
      // With --json only the failure document.
      const std::string error(c.error);
      const nlohmann::json failure = {{"error", error.substr(0, error.size() - 1)},
                                      {"outcome", "failed"}};
      EXPECT_EQ(result.out, c.command.back() == "--json" ? failure.dump() + "\n" : "")
          << "nothing that looks like an account";
      EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
      // Only the part that is missing is named; the connect succeeded and no
      // close request went out.
      EXPECT_EQ(result.err.find("were not received"), result.err.rfind("were not received"))
          << result.err;
      EXPECT_EQ(result.err.find("Connection failed"), std::string::npos) << result.err;
      EXPECT_EQ(result.err.find("No open position"), std::string::npos) << result.err;
    }
    const auto log = sandbox->request_log();
    EXPECT_TRUE(requests_to(log, "/api/positions/close").empty());
  }
}

TEST(DxTradeLatePush, PartsThatArrivedPrintAsWithoutTheFault) {
  const auto late = platform_with_late("POSITIONS");
  ASSERT_TRUE(late);
  const auto normal =
      SandboxProcess::start(json{{"dxtrade", sandbox::dxtrade::default_scenario()}});
  ASSERT_TRUE(normal);
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"orders"}, {"orders", "--json"}, {"accounts"}}) {
    SCOPED_TRACE(command.back());
    const ProcessResult expected = run(*normal, command);
    ASSERT_EQ(expected.exit_status, 0) << expected.err;
    ASSERT_NE(expected.out, "");
    const ProcessResult result = run(*late, command);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, expected.out);
  }
}

}  // namespace
}  // namespace quorvane::testing
