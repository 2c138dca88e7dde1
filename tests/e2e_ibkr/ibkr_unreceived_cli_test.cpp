// The real quorvane-cli against a sandbox gateway that takes the connection
// and then answers no request: the positions, the orders and the summary
// never arrive, and no command shows them as an empty account. An account
// that really holds nothing still prints as empty.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "process_runner.hpp"
#include "sandbox_process.hpp"

namespace quorvane::testing {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kPositions = "positions were not received from the broker\n";
constexpr const char* kOrders = "orders were not received from the broker\n";
constexpr const char* kMetrics = "metrics were not received from the broker\n";

json gateway(const char* account) {
  json tws = json::parse(R"json({
    "next_valid_id": 100,
    "account_summary": [
      {"account": "DU111", "tag": "NetLiquidation", "value": "125000.50", "currency": "USD"},
      {"account": "DU333", "tag": "NetLiquidation", "value": "500", "currency": "USD"}
    ],
    "positions": [
      {"account": "DU111", "con_id": 265598, "symbol": "AAPL", "position": 100, "average_cost": 172.5}
    ],
    "open_orders": [
      {"order_id": 7, "account": "DU111", "con_id": 265598, "symbol": "AAPL", "action": "BUY",
       "quantity": 10, "order_type": "LMT", "limit_price": 165.0, "tif": "DAY", "status": "Submitted"}
    ]
  })json");
  tws["accounts"] = {account};
  return tws;
}

ProcessResult run_cli(const json& tws, const std::vector<std::string>& command) {
  const auto sandbox = SandboxProcess::start({json{{"tws", tws}}});
  if (!sandbox) {
    ADD_FAILURE() << "the sandbox did not start";
    return {};
  }
  const auto config = sandbox->folder() / "config.toml";
  std::ofstream(config) << fmt::format(
      "[broker]\nbroker_type = \"ibkr\"\nbase_url = \"https://ibkr.example\"\n"
      "gateway_address = \"127.0.0.1:{}\"\nclient_id = 7\n",
      sandbox->tws_port());
  std::vector<std::string> arguments = {"--config", config.string()};
  arguments.insert(arguments.end(), command.begin(), command.end());
  // Silence ends each snapshot request at 3 % of its bound (0.9 s).
  return run_process(QUORVANE_CLI_PATH, arguments,
                     {{"QUORVANE_TIMEOUT_SCALE", "0.03"},
                      {"XDG_STATE_HOME", (sandbox->folder() / "state").string()}},
                     20s);
}

struct StalledCase {
  const char* name;
  std::vector<std::string> command;
  std::vector<const char*> missing;  // the lines standard error must hold, in order
};

void PrintTo(const StalledCase& row, std::ostream* out) {
  *out << row.name;
}

class IbkrStalledGateway : public ::testing::TestWithParam<StalledCase> {};

TEST_P(IbkrStalledGateway, NamesWhatNeverArrivedAndPrintsNothing) {
  const StalledCase& row = GetParam();
  json tws = gateway("DU111");
  tws["faults"] = {{"stop_answering", "requests"}};
  const ProcessResult run = run_cli(tws, row.command);

  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 1) << run.out << run.err;
  // With --json only the failure document, naming the first missing part.
  const bool as_json =
      std::find(row.command.begin(), row.command.end(), "--json") != row.command.end();
  const std::string first(row.missing.front());
  const json failure = {{"error", first.substr(0, first.size() - 1)}, {"outcome", "failed"}};
  EXPECT_EQ(run.out, as_json ? failure.dump() + "\n" : "") << "nothing that looks like an account";
  std::string missing;
  for (const char* line : row.missing) {
    missing += line;
  }
  EXPECT_NE(run.err.find(missing), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("No open position"), std::string::npos) << run.err;
  // The connect itself succeeded: no order went out for the close.
  EXPECT_EQ(run.err.find("Connection failed"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Close "), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, IbkrStalledGateway,
    ::testing::Values(StalledCase{"Positions", {"positions"}, {kPositions}},
                      StalledCase{"PositionsJson", {"positions", "--json"}, {kPositions}},
                      StalledCase{"Orders", {"orders"}, {kOrders}},
                      StalledCase{"Status", {"status"}, {kMetrics, kPositions, kOrders}},
                      StalledCase{
                          "StatusJson", {"status", "--json"}, {kMetrics, kPositions, kOrders}},
                      StalledCase{"Close", {"close", "AAPL", "--yes"}, {kPositions}}),
    [](const ::testing::TestParamInfo<StalledCase>& info) { return std::string(info.param.name); });

TEST(IbkrEmptyAccount, AnsweredEmptyListsPrintAsEmpty) {
  json tws = gateway("DU333");
  // Open orders are listed for every account, so the gateway holds none.
  tws.erase("open_orders");
  const struct {
    std::vector<std::string> command;
    const char* out;
  } cases[] = {
      {{"positions"}, "No open positions.\n"},
      {{"positions", "--json"}, "[]\n"},
      {{"orders"}, "No pending orders.\n"},
      {{"status"},
       "=== Account Status ===\nAccount:  DU333 (DU333)\nType:     Paper\nCurrency: USD\n\n"
       "--- Metrics ---\n\nPositions: 0\nOrders:    0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command.front());
    const ProcessResult run = run_cli(tws, c.command);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, c.out) << run.err;
  }
}

}  // namespace
}  // namespace quorvane::testing
