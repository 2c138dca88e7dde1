// history: the day's orders that the platform pushes after the request, as
// the orders table, against the sandbox platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_run.hpp"
#include "dxtrade/scenario.hpp"
#include "sandbox_process.hpp"

namespace quorvane::testing {
namespace {

using json = nlohmann::json;

// A replayed order; without a createdTime the sandbox counts it in every window.
json history_order(int id, const std::string& symbol, const std::string& side, double quantity,
                   double price) {
  return {{"account", "DXP-1001"},
          {"orderId", id},
          {"orderChainId", id},
          {"instrument", symbol},
          {"side", side},
          {"type", "LIMIT"},
          {"status", "COMPLETED"},
          {"finalStatus", true},
          {"legs", {{{"instrument", symbol}, {"quantity", quantity}, {"price", price}}}}};
}

// Created at the epoch: outside any window of today.
json old_order() {
  json order = history_order(600999, "OLD", "BUY", 1, 1);
  order["createdTime"] = 0;
  return order;
}

const json kTwoOrders = {history_order(600001, "AAPL", "BUY", 5, 201.5),
                         history_order(600002, "MSFT", "SELL", 2, 415.25), old_order()};

const std::string kTwoOrdersTable =
    "Symbol       Side     Type      Qty      Price     Status\n"
    "----------------------------------------------------------\n"
    "AAPL          BUY    LIMIT      5.0     201.50  COMPLETED\n"
    "MSFT         SELL    LIMIT      2.0     415.25  COMPLETED\n";

struct HistoryRun {
  std::unique_ptr<SandboxProcess> sandbox;
  ProcessResult cli;
};

// The account keeps its two working orders: the list the platform pushes on
// the account switch at connect must not pass for the history.
HistoryRun run_history(const json& history, const std::vector<std::string>& arguments = {},
                       double delay_scale = 0.05) {
  json dxtrade = sandbox::dxtrade::default_scenario();
  dxtrade["history"] = history;
  HistoryRun run;
  run.sandbox = SandboxProcess::start({{"dxtrade", dxtrade}});
  if (!run.sandbox) {
    return run;
  }
  CliOptions options;
  options.command = "history";
  options.arguments = arguments;
  options.delay_scale = delay_scale;
  run.cli = run_cli(run.sandbox->base_url(), "id = \"DXP-1001\"", options);
  return run;
}

TEST(HistoryCli, PrintsThePushedOrdersOfTheDayAsTheOrdersTable) {
  struct Case {
    std::string name;
    json history;
    int exit_status;
    std::string out;
    std::string err_part;
  };
  // The window is 10 s scaled by 0.05.
  const std::vector<Case> cases = {
      {"an empty push", {{"orders", json::array()}}, 0, "No orders today.\n", ""},
      {"one push", {{"orders", kTwoOrders}}, 0, kTwoOrdersTable, ""},
      {"split over several pushes",
       {{"orders", kTwoOrders}, {"orders_per_push", 1}},
       0,
       kTwoOrdersTable,
       ""},
      {"no push",
       {{"after_reply", "nothing"}},
       1,
       "",
       "\nNo order history arrived within 0.5 s.\n"},
      {"closed stream",
       {{"after_reply", "close"}},
       1,
       "",
       "\nThe push stream closed before the order history arrived.\n"},
  };
  for (const Case& c : cases) {
    const HistoryRun run = run_history(c.history);
    ASSERT_TRUE(run.sandbox) << c.name;
    EXPECT_EQ(run.cli.exit_status, c.exit_status) << c.name << "\n" << run.cli.err;
    EXPECT_EQ(run.cli.out, c.out) << c.name;
    if (!c.err_part.empty()) {
      EXPECT_NE(run.cli.err.find(c.err_part), std::string::npos) << c.name << "\n" << run.cli.err;
    }

    // One request for a window from a New York midnight until now.
    const auto requests = requests_to(run.sandbox->request_log(), "/api/orders/historyToOrders");
    ASSERT_EQ(requests.size(), 1u) << c.name;
    expect_todays_history_window(requests[0]);
  }
}

TEST(HistoryCli, JsonIsTheListOfPushedOrders) {
  const HistoryRun run = run_history({{"orders", kTwoOrders}, {"orders_per_push", 1}}, {"--json"});
  ASSERT_TRUE(run.sandbox);
  ASSERT_EQ(run.cli.exit_status, 0) << run.cli.err;
  const json orders = json::parse(run.cli.out);
  ASSERT_EQ(orders.size(), 2u) << run.cli.out;
  EXPECT_EQ(orders[0].at("orderId"), "600001");
  EXPECT_EQ(orders[1].at("instrument"), "MSFT");
  EXPECT_EQ(orders[1].at("legs")[0].at("price"), 415.25);
  EXPECT_EQ(orders[1].at("finalStatus"), true);
}

// The platform's own waits: the connect's, the settling before the request,
// the grace after the push.
TEST(HistoryCli, WorksWithThePlatformsOwnWaits) {
  const HistoryRun run = run_history({{"orders", kTwoOrders}}, {}, 1);
  ASSERT_TRUE(run.sandbox);
  EXPECT_EQ(run.cli.exit_status, 0) << run.cli.err;
  EXPECT_EQ(run.cli.out, kTwoOrdersTable);
}

}  // namespace
}  // namespace quorvane::testing
