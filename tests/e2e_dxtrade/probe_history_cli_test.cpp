/*
 * Runs the client's `probe-history` command against a sandbox platform and checks what it prints
 * for the orders pushed after its history request. One test varies the push: none, empty, one
 * message, several, or a stream that closes; the other makes the platform refuse the request. Each
 * run starts a sandbox from the default scenario, changed before the start, and the sandbox
 * outlives the client because its request log is read afterwards. Events and totals are expected
 * on standard output, progress and failures on the error output.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "cli_run.hpp"
#include "dxtrade/scenario.hpp"
#include "sandbox_process.hpp"

namespace quorvane::testing {
namespace {

using json = nlohmann::json;

// A replayed order; without a createdTime the sandbox counts it in every window.
json history_order(int id, const std::string& symbol) {
  // The id is a number here while the probe prints it as a string, which is why the test looks for
  // it in quotes. The account has to be the one the probe is run with.
  return {{"account", "DXP-1001"},
          {"orderId", id},
          {"orderChainId", id},
          {"type", "MARKET"},
          {"status", "COMPLETED"},
          {"finalStatus", true},
          {"timeInForce", "DAY"},
          {"legs", {{{"instrument", symbol}, {"quantity", 5}, {"filledQuantity", 5}}}}};
}

// Created at the epoch: outside any window of today.
json old_order() {
  json order = history_order(600999, "OLD");
  order["createdTime"] = 0;
  return order;
}

// Searches again one character after each hit, so overlapping hits count too: `aa` occurs twice in
// `aaa`.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(ProbeHistoryCli, DumpsWhatTheSandboxPushesAfterTheRequest) {
  const json two_orders = {history_order(600001, "AAPL"), history_order(600002, "MSFT"),
                           old_order()};
  // The probe's own push connection starts with the account's ORDERS
  // message, before or after the drain; an account without orders keeps that
  // message out of the counts.
  struct Case {
    std::string name;
    json history;
    // Texts of standard output with how often each may appear, at least and
    // at most.
    std::vector<std::tuple<std::string, std::size_t, std::size_t>> out_counts;
    // Has to be the very end of standard output, so nothing may be printed after it.
    std::string summary;
    bool disconnected = false;
  };
  const std::string kNoOrders = "No ORDERS events received within 10s after POST.";
  // The leading spaces and the comma match one indented member of a printed order, so each hit
  // stands for one order.
  const std::string kOrderOne = "  \"orderId\": \"600001\",";
  const std::string kOrderTwo = "  \"orderId\": \"600002\",";
  // `two_orders` replays three orders but two are expected, since the old one falls outside the
  // requested window. Pushed one at a time they give two events of count=1, and the total must
  // still be 2.
  const std::vector<Case> cases = {
      {"no push", {{"after_reply", "nothing"}}, {{"count=1", 0, 0}, {"count=2", 0, 0}}, kNoOrders},
      {"an empty push", {{"orders", json::array()}}, {{"count=0 ===", 1, 2}}, kNoOrders},
      {"one push",
       {{"orders", two_orders}},
       {{"=== ORDERS event: account=DXP-1001 count=2 ===", 1, 1},
        {kOrderOne, 1, 1},
        {kOrderTwo, 1, 1}},
       "Total orders received: 2"},
      {"several pushes",
       {{"orders", two_orders}, {"orders_per_push", 1}},
       {{"=== ORDERS event: account=DXP-1001 count=1 ===", 2, 2},
        {kOrderOne, 1, 1},
        {kOrderTwo, 1, 1}},
       "Total orders received: 2"},
      {"closed stream",
       {{"after_reply", "close"}},
       {{"count=1", 0, 0}, {"count=2", 0, 0}},
       kNoOrders,
       true},
  };
  for (const Case& c : cases) {
    json dxtrade = sandbox::dxtrade::default_scenario();
    dxtrade["accounts"][0]["orders"] = json::array();
    dxtrade["history"] = c.history;
    auto sandbox = SandboxProcess::start({{"dxtrade", dxtrade}});
    ASSERT_TRUE(sandbox) << c.name;
    CliOptions options;
    options.command = "probe-history";
    options.delay_scale = 0.2;
    const ProcessResult run = run_cli(sandbox->base_url(), "id = \"DXP-1001\"", options);

    ASSERT_EQ(run.exit_status, 0) << c.name << "\n" << run.err;
    EXPECT_NE(run.err.find("Orders from WS handshake: 0\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\nPOST sent, listening for WS response...\n"), std::string::npos)
        << c.name << "\n"
        << run.err;
    for (const auto& [part, least, most] : c.out_counts) {
      const std::size_t seen = occurrences(run.out, part);
      EXPECT_TRUE(seen >= least && seen <= most) << c.name << ": " << part << "\n" << run.out;
    }
    EXPECT_EQ(run.out.find("OLD"), std::string::npos) << c.name << "\n" << run.out;
    EXPECT_TRUE(run.out.ends_with(c.summary + "\n")) << c.name << "\n" << run.out;
    // Compares two truth values, so the message must also be absent wherever the stream stayed
    // open.
    EXPECT_EQ(run.err.find("[ws] disconnected\n") != std::string::npos, c.disconnected)
        << c.name << "\n"
        << run.err;

    // One history request for a window that starts at a midnight and ends now.
    const auto history_requests =
        requests_to(sandbox->request_log(), "/api/orders/historyToOrders");
    ASSERT_EQ(history_requests.size(), 1u) << c.name;
    expect_todays_history_window(history_requests[0]);
  }
}

// The fault answers the history request with status 500. The probe has to stop there: exit status
// 1, no claim that the POST was sent, and nothing on standard output.
TEST(ProbeHistoryCli, RefusedHistoryRequestEndsWithPostFailed) {
  json dxtrade = sandbox::dxtrade::default_scenario();
  dxtrade["http_faults"] = {{"order_history", {{"status", 500}, {"body", "{\"error\":\"down\"}"}}}};
  auto sandbox = SandboxProcess::start({{"dxtrade", dxtrade}});
  ASSERT_TRUE(sandbox);
  CliOptions options;
  options.command = "probe-history";
  const ProcessResult run = run_cli(sandbox->base_url(), "id = \"DXP-1001\"", options);

  EXPECT_EQ(run.exit_status, 1) << run.err;
  EXPECT_NE(run.err.find("\nPOST failed: HTTP error: "), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("POST sent"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace quorvane::testing
