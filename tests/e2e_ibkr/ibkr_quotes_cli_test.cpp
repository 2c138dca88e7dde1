// quote, history and fills against the sandbox's TWS API gateway: its
// built-in scenario streams AAPL live and MSFT delayed, has no data for GME
// and does not know NOPE; its completed orders and executions are of today.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ibkr_gateway_fixture.hpp"
#include "tws/gateway_scenario.hpp"

namespace quorvane::testing {
namespace {

using json = nlohmann::json;

// Each test starts the gateway with a scenario, runs the real command line against it, and then
// reads back the requests the gateway recorded, so both the printed result and what was asked of
// the broker are checked.
class IbkrQuotesCli : public IbkrGatewayFixture {
 protected:
  // Waits scaled by 0.05: the quote window is 0.25 s.
  ProcessResult run(const std::vector<std::string>& words) const {
    // This hides the base class's run, so every test here gets the short window. Unscaled it would
    // be 0.25 / 0.05 = 5 s.
    return IbkrGatewayFixture::run(words, {{"QUORVANE_DXTRADE_DELAY_SCALE", "0.05"}});
  }
};

TEST_F(IbkrQuotesCli, QuoteShowsLiveAndDelayedPricesAndWhyASymbolHasNone) {
  start(nullptr);
  const ProcessResult text = run({"quote", "AAPL", "MSFT", "GME", "NOPE"});
  // One symbol without a price is enough for status 1, even though two others were quoted; the run
  // with only AAPL and MSFT below ends with 0.
  EXPECT_EQ(text.exit_status, 1) << text.err;
  EXPECT_EQ(text.out,
            "AAPL  bid 172.45  ask 172.55  last 172.50\n"
            "MSFT  bid 410.20  ask 410.30  last 410.25  (delayed)\n"
            "GME   no market data for GME: Requested market data is not subscribed. Delayed "
            "market data is not available.\n"
            "NOPE  no market data for NOPE: No security definition has been found for the "
            "request\n");
  // Delayed data asked for once; the two live streams cancelled before the
  // connection went, the refused ones never.
  const auto types = requests("market_data_type");
  // The counts are read before the next run, which makes requests of its own.
  ASSERT_EQ(types.size(), 1u);
  EXPECT_EQ(types[0], (std::vector<std::string>{"59", "1", "3"}));
  const auto asked = requests("market_data");
  ASSERT_EQ(asked.size(), 4u);
  // Recorded requests are lists of fields as text: in a market data request field 4 is the symbol
  // and field 2 the id that a cancel repeats.
  EXPECT_EQ(asked[0].at(4), "AAPL");
  const auto cancelled = requests("cancel_market_data");
  ASSERT_EQ(cancelled.size(), 2u);
  // Compared as sets, so the two streams may be cancelled in either order.
  EXPECT_EQ((std::set<std::string>{cancelled[0].at(2), cancelled[1].at(2)}),
            (std::set<std::string>{asked[0].at(2), asked[1].at(2)}));

  const ProcessResult all_quoted = run({"quote", "AAPL", "MSFT"});
  EXPECT_EQ(all_quoted.exit_status, 0) << all_quoted.err;

  const ProcessResult document = run({"quote", "--json", "MSFT", "NOPE"});
  EXPECT_EQ(document.exit_status, 1);
  const json quotes = json::parse(document.out);
  // The array has one element for each symbol asked for, in that order; a symbol without a quote
  // keeps its place as null and its reason goes to standard error.
  ASSERT_EQ(quotes.size(), 2u);
  // The whole object is compared, so a missing or an added key fails as well as a wrong value.
  EXPECT_EQ(quotes[0], (json{{"symbol", "MSFT"},
                             {"bid", 410.2},
                             {"ask", 410.3},
                             {"last", 410.25},
                             {"bid_size", 5.0},
                             {"ask_size", 7.0},
                             {"last_size", 1.0},
                             {"volume", 83000.0},
                             {"previous_close", 408.5},
                             {"time", 1745594500000},
                             {"delayed", true}}));
  EXPECT_TRUE(quotes[1].is_null());
  // The leading newline requires the reason to begin a line of its own.
  EXPECT_NE(
      document.err.find("\nno market data for NOPE: No security definition has been found for the "
                        "request\n"),
      std::string::npos)
      << document.err;
}

TEST_F(IbkrQuotesCli, QuoteOfASymbolThatNeverTicksEndsAfterItsWindow) {
  json tws = sandbox::tws::default_scenario();
  // The contract makes the symbol known, so the request is not refused as NOPE's is; it simply
  // gets no prices.
  tws["contracts"].push_back({{"con_id", 7001}, {"symbol", "QUIET"}});
  start(tws);
  const auto started = std::chrono::steady_clock::now();
  const ProcessResult result = run({"quote", "QUIET"});
  // The bound leaves room for starting the process, yet the unscaled window of 5 s would break it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(result.exit_status, 1) << result.err;
  EXPECT_EQ(result.out, "QUIET  no quote within 0.25 s\n");
  // The request was accepted and its stream is still open when the window ends, so it has to be
  // cancelled.
  EXPECT_EQ(requests("cancel_market_data").size(), 1u);
}

TEST_F(IbkrQuotesCli, QuoteEndsWhenTheGatewayDropsTheConnection) {
  json tws = sandbox::tws::default_scenario();
  tws["faults"] = {{"drop_during", "market_data"}};
  start(tws);
  const ProcessResult result = run({"quote", "AAPL"});
  EXPECT_EQ(result.exit_status, 1) << result.err;
  // rfind from position 0 tests for a prefix; whatever follows "not connected" is left open.
  EXPECT_EQ(result.out.rfind("AAPL  no market data for AAPL: not connected", 0), 0u) << result.out;
}

TEST_F(IbkrQuotesCli, HistoryListsTheDaysCompletedOrdersThenTheWorkingOnes) {
  start(nullptr);
  const ProcessResult text = run({"history"});
  EXPECT_EQ(text.exit_status, 0) << text.err;
  EXPECT_EQ(text.out,
            "Symbol       Side     Type      Qty      Price     Status\n"
            "----------------------------------------------------------\n"
            "MSFT         SELL    LIMIT      5.0     415.00  CANCELLED\n"
            "AAPL          BUY    LIMIT     10.0     171.50     FILLED\n"
            "AAPL          BUY    LIMIT     10.0     165.00    WORKING\n");
  // Counted before the JSON run, which would ask again.
  EXPECT_EQ(requests("completed_orders").size(), 1u);

  const ProcessResult document = run({"history", "--json"});
  EXPECT_EQ(document.exit_status, 0) << document.err;
  const json orders = json::parse(document.out);
  ASSERT_EQ(orders.size(), 3u);
  EXPECT_EQ(orders[1].at("orderId"), "1857253390");
  EXPECT_EQ(orders[1].at("filledQuantity"), 10.0);
  // Completed orders run from the oldest change to the newest: the cancelled MSFT order was
  // modified before the filled AAPL one.
  EXPECT_LT(orders[0].at("modifiedTime").get<std::int64_t>(),
            orders[1].at("modifiedTime").get<std::int64_t>());
}

TEST_F(IbkrQuotesCli, FillsListTheAccountsExecutionsWithTheirCommissions) {
  start(nullptr);
  const ProcessResult text = run({"fills"});
  EXPECT_EQ(text.exit_status, 0) << text.err;
  // The time column (UTC of today's New York morning) is 20 characters.
  std::vector<std::string> lines;
  std::istringstream stream(text.out);
  for (std::string line; std::getline(stream, line);) {
    // The time differs from day to day, so it is cut off with the two spaces after it: 20 + 2 =
    // 22. Shorter lines are kept whole.
    lines.push_back(line.size() > 22 ? line.substr(22) : line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Symbol  Side  Quantity  Price   Commission  Realized P&L  Order id",
                       "------------------------------------------------------------------",
                       "AAPL    BUY   6.0       171.50  1.00        -             3",
                       "AAPL    BUY   4.0       171.50  0.35        -             3"}))
      << text.out;
  const auto asked = requests("executions");
  ASSERT_EQ(asked.size(), 1u);
  // Field 4 carries the account, so the request itself is limited to this account's executions.
  EXPECT_EQ(asked[0].at(4), "DU1234567");

  const ProcessResult document = run({"fills", "--json"});
  const json fills = json::parse(document.out);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0].at("exec_id"), "0000e1a7.6808a1b2.01.01");
  // The same order as the text rows: the first fill is the one with a commission of 1.00.
  EXPECT_EQ(fills[0].at("commission"), 1.0);
  EXPECT_EQ(fills[0].at("side"), "BUY");
}

}  // namespace
}  // namespace quorvane::testing
