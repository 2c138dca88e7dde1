// Quotes through the connector: market-data streams of the sandbox's TWS API
// gateway become PriceUpdate events, with the delayed flag and the refusals,
// and a disconnect while ticks stream ends them all.

#include "ibkr/quote_feed.hpp"

#include <gtest/gtest.h>

#include <set>

#include "connector_harness.hpp"
#include "ibkr/ibkr_broker.hpp"

namespace quorvane::ibkr::testing {
namespace {

using namespace std::chrono_literals;

// Covers three kinds of access: AAPL has no access entry and streams live, MSFT is delayed, and
// GME is refused. A symbol missing from the contracts and from this list, such as NOPE, fails as
// unknown instead.
nlohmann::json streaming_scenario(int ticks_per_second) {
  auto scenario = base_scenario();
  scenario["market_data"] = nlohmann::json::parse(R"([
    {"symbol": "AAPL", "bid": 172.45, "ask": 172.55, "last": 172.5},
    {"symbol": "MSFT", "access": "delayed", "bid": 410.2, "ask": 410.3, "last": 410.25},
    {"symbol": "GME", "access": "none"}])");
  // A rate of 0 still delivers the first prices, as the first test relies on; a high rate adds a
  // steady flow on top.
  scenario["ticks_per_second"] = ticks_per_second;
  return scenario;
}

TEST(IbkrQuoteFeedTest, TicksBecomePriceUpdatesAndRefusalsAreKeptPerSymbol) {
  StderrCapture capture;
  auto started = connect_and_start(streaming_scenario(0), fast_settings());
  ASSERT_TRUE(started.stream);
  Broker& broker = *started.connection->broker;
  // The call succeeds although GME and NOPE will be refused: those answers come later and are kept
  // per symbol, to be read through quote_failure.
  ASSERT_TRUE(broker.subscribe_quotes({"AAPL", "MSFT", "GME", "NOPE"}));
  // Asked twice, subscribed once.
  ASSERT_TRUE(broker.subscribe_quotes({"AAPL"}));
  BrokerState state = new_state();
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // Waits for both prices and both refusals. Running out of time is not reported here; the loop
  // just ends and the expectations below fail on whatever is missing. Reading a symbol through []
  // creates an empty quote, so asking before its first event is harmless.
  while (std::chrono::steady_clock::now() < deadline &&
         !(state.quotes["AAPL"].last && state.quotes["MSFT"].last && broker.quote_failure("GME") &&
           broker.quote_failure("NOPE"))) {
    Taken<BrokerEvent> taken = started.stream->events.take_until(deadline);
    if (taken.status == TakeStatus::Value) {
      apply_event(state, std::move(*taken.value));
    }
  }
  EXPECT_EQ(state.quotes["AAPL"].bid, 172.45);
  EXPECT_EQ(state.quotes["AAPL"].delayed, false);
  EXPECT_EQ(state.quotes["MSFT"].ask, 410.3);
  EXPECT_EQ(state.quotes["MSFT"].delayed, true);
  EXPECT_EQ(broker.quote_failure("GME"),
            "Requested market data is not subscribed. Delayed market data is not available.");
  EXPECT_EQ(broker.quote_failure("NOPE"), "No security definition has been found for the request");
  EXPECT_EQ(broker.quote_failure("AAPL"), std::nullopt);
  stop_threads(*started.connection, *started.stream);
  // The data type is requested once for the connection, not per symbol. The four market_data
  // entries are the four symbols, the repeated AAPL adding none, and only the two streams that
  // were granted, AAPL and MSFT, are cancelled.
  EXPECT_EQ(logged(*started.gateway, "market_data_type").size(), 1u);
  EXPECT_EQ(logged(*started.gateway, "market_data").size(), 4u);
  EXPECT_EQ(logged(*started.gateway, "cancel_market_data", 2).size(), 2u);
}

// Under ThreadSanitizer: ticks arrive on the reader thread while the caller
// disconnects, which releases every stream.
TEST(IbkrQuoteFeedTest, DisconnectWhileTicksStreamEndsEveryStream) {
  StderrCapture capture;
  auto started = connect_and_start(streaming_scenario(20000), fast_settings());
  ASSERT_TRUE(started.stream);
  Broker& broker = *started.connection->broker;
  ASSERT_TRUE(broker.subscribe_quotes({"AAPL", "MSFT"}));
  std::set<std::string> ticking;
  int updates = 0;
  // Taking 500 updates first makes sure both streams are running when the disconnect comes. Each
  // update has its own 5 s, and a missing one ends the test.
  while (updates < 500) {
    const auto update = next_event<event::PriceUpdate>(started.stream->events, 5s);
    ASSERT_TRUE(update);
    ticking.insert(update->quote.symbol);
    ++updates;
  }
  EXPECT_EQ(ticking, (std::set<std::string>{"AAPL", "MSFT"}));
  broker.disconnect();
  std::vector<BrokerEvent> rest;
  // Updates queued before the disconnect may still be waiting, so they are drained until the
  // stream reports its close. Only then is the thread joined, which would block if it were still
  // running.
  EXPECT_TRUE(drain_until_closed(started.stream->events, rest));
  started.stream->thread.join();
  EXPECT_FALSE(broker.subscribe_quotes({"IBM"}));
}

TEST(IbkrQuoteFeedTest, TickKindsMapOntoQuoteFields) {
  struct Case {
    tws::MarketDataItem tick;
    Quote expected;
  };
  // Each expected quote sets only what its tick should change, and the whole quote is compared, so
  // a tick that also writes another field fails. One price tick can fill two fields: here the bid
  // 1.5 and its size 100.
  Quote bid;
  bid.bid = 1.5;
  bid.bid_size = 100.0;
  bid.delayed = false;
  Quote delayed_volume;
  delayed_volume.volume = 5000.0;
  delayed_volume.delayed = true;
  Quote close;
  close.previous_close = 9.75;
  close.delayed = false;
  Quote time;
  // The tick carries seconds as text and the quote holds milliseconds: "1745594581" becomes
  // 1745594581000.
  time.time = 1745594581000;
  time.delayed = true;
  const Case cases[] = {
      {tws::TickPrice{7, tws::tick::kBid, 1.5, 100.0, {}}, bid},
      {tws::TickSize{7, tws::tick::kDelayedVolume, 5000.0}, delayed_volume},
      {tws::TickPrice{7, tws::tick::kClose, 9.75, std::nullopt, {}}, close},
      {tws::TickString{7, tws::tick::kDelayedLastTimestamp, "1745594581"}, time},
  };
  for (const Case& c : cases) {
    Quote change;
    EXPECT_TRUE(apply_tick(c.tick, change));
    EXPECT_EQ(change, c.expected);
  }
  // Shared by both refused ticks. A price of -1 means there is none now, so the ask must stay
  // absent and not become -1.
  Quote untouched;
  // No price now, and a tick kind a quote has no field for.
  EXPECT_FALSE(apply_tick(tws::TickPrice{7, tws::tick::kAsk, -1.0, 0.0, {}}, untouched));
  EXPECT_FALSE(apply_tick(tws::TickPrice{7, tws::tick::kHigh, 2.0, std::nullopt, {}}, untouched));
  EXPECT_EQ(untouched.ask, std::nullopt);
}

}  // namespace
}  // namespace quorvane::ibkr::testing
