// The stream threads that start_event_stream launches, fed by the sandbox's
// TWS API gateway: P&L-driven metrics, the order stream, account switches and
// the ways the threads end.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "connector_harness.hpp"
#include "ibkr/ibkr_broker.hpp"

namespace quorvane::ibkr::testing {
namespace {

using namespace std::chrono_literals;

// The metrics join two sources. The update gives the day's figures: daily 12.5 becomes dayNetPl,
// unrealized 310 becomes openPl and realized 42 becomes dayClosedPl. Net liquidation and equity
// come from the account's summary, so a case without a summary still expects an event, with those
// two left at their defaults.
TEST(IbkrEventStreamTest, EachPnlUpdateSendsMetricsFromTheUpdateAndAFreshSummary) {
  AccountMetrics with_summary;
  with_summary.netLiquidation = 125000.5;
  with_summary.equity = 124500;
  // The summary's own UnrealizedPnL (300) and RealizedPnL (7) are not used.
  with_summary.openPl = 310;
  with_summary.dayClosedPl = 42;
  with_summary.dayNetPl = 12.5;
  AccountMetrics flat_day;
  flat_day.netLiquidation = 125000.5;
  flat_day.equity = 124500;
  flat_day.openPl = 0;
  flat_day.dayClosedPl = 0;
  flat_day.dayNetPl = -3;
  AccountMetrics without_summary;
  without_summary.openPl = 310;
  without_summary.dayClosedPl = 42;
  without_summary.dayNetPl = 12.5;
  const struct {
    const char* name;
    const char* pnl;
    // Null keeps the summary and ledger that base_scenario supplies.
    const char* summary;
    AccountMetrics metrics;
  } cases[] = {
      {"update with every value", R"({"daily": 12.5, "unrealized": 310, "realized": 42})", nullptr,
       with_summary},
      {"flat day", R"({"daily": -3, "unrealized": 0, "realized": 0})", nullptr, flat_day},
      {"no summary for the account", R"({"daily": 12.5, "unrealized": 310, "realized": 42})",
       R"([{"account": "U222", "tag": "NetLiquidation", "value": "5", "currency": "USD"}])",
       without_summary},
  };
  for (const auto& c : cases) {
    auto scenario = base_scenario();
    scenario["pnl"] = nlohmann::json::array({nlohmann::json::parse(c.pnl)});
    scenario["pnl"][0]["account"] = "DU111";
    if (c.summary) {
      // This summary has a row for U222 alone, so its NetLiquidation of 5 must not turn up in the
      // metrics of DU111.
      scenario["account_summary"] = nlohmann::json::parse(c.summary);
      // The base scenario has ledger values too; they go as well, so that neither source describes
      // the account.
      scenario["ledger"] = nlohmann::json::array();
    }
    auto started = connect_and_start(scenario, fast_settings());
    ASSERT_TRUE(started.stream) << c.name;
    const auto event = next_event<event::AccountMetrics>(started.stream->events);
    ASSERT_TRUE(event) << c.name;
    EXPECT_EQ(event->account_id, "DU111") << c.name;
    EXPECT_EQ(event->metrics, c.metrics) << c.name;
    stop_threads(*started.connection, *started.stream);
  }
}

TEST(IbkrEventStreamTest, OrderStreamSendsOneOrderPerItemOnceItsOpenOrderIsKnown) {
  auto started = connect_and_start(base_scenario(), fast_settings());
  ASSERT_TRUE(started.stream);
  // The gateway answers an open-order request on the connection's order
  // stream too: order 7 opens and then reports its status; order 8 reports
  // its status first, which is held back until its open order arrives.
  ASSERT_TRUE(started.connection->broker->fetch_open_orders());
  // One row per expected event. Order 7's open order says nothing about fills, so the quantity is
  // absent; its status then brings a filled of 0, which must arrive as a present zero. Order 8's
  // early status sends nothing by itself, and the one event after its open order already carries
  // the 2 filled.
  const struct {
    const char* order_id;
    const char* status;
    std::optional<double> filled;
  } expected[] = {{"7", "WORKING", std::nullopt}, {"7", "WORKING", 0.0}, {"8", "PENDING", 2.0}};
  for (const auto& e : expected) {
    const auto event = next_event<event::Orders>(started.stream->events);
    ASSERT_TRUE(event) << e.order_id;
    EXPECT_EQ(event->account_id, "DU111");
    ASSERT_EQ(event->orders.size(), 1u) << e.order_id;
    EXPECT_EQ(event->orders[0].orderId, e.order_id);
    EXPECT_EQ(event->orders[0].status, e.status) << e.order_id;
    EXPECT_EQ(event->orders[0].filledQuantity, e.filled) << e.order_id;
  }
  stop_threads(*started.connection, *started.stream);
}

TEST(IbkrEventStreamTest, SwitchedAccountMovesPositionsButNotPnl) {
  auto scenario = base_scenario();
  scenario["pnl"] = nlohmann::json::parse(R"([
    {"account": "DU111", "daily": 1, "unrealized": 2, "realized": 3},
    {"account": "DU111", "daily": 4, "unrealized": 5, "realized": 6}])");
  // The second update has to come after the switch below, so it is held back for a second.
  scenario["pnl_interval_ms"] = 1000;
  // 5 steps of 20 ms put the first position poll 100 ms away, well before the second P&L update.
  auto started = connect_and_start(scenario, fast_settings(5));
  ASSERT_TRUE(started.stream);
  auto& events = started.stream->events;
  const auto first = next_event<event::AccountMetrics>(events);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->metrics.dayNetPl, 1);

  ASSERT_TRUE(started.connection->broker->switch_account("U222"));
  // Positions and P&L come from separate threads, so the two events may arrive in either order and
  // the loop collects both.
  std::optional<event::Positions> moved;
  std::optional<event::AccountMetrics> second;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!(moved && second)) {
    Taken<BrokerEvent> taken = events.take_until(deadline);
    ASSERT_EQ(taken.status, TakeStatus::Value) << "moved " << moved.has_value();
    // A poll made before the switch may still deliver positions of DU111; those are passed over.
    if (auto* positions = std::get_if<event::Positions>(&*taken.value);
        positions && positions->account_id == "U222") {
      moved = std::move(*positions);
    } else if (auto* metrics = std::get_if<event::AccountMetrics>(&*taken.value)) {
      second = std::move(*metrics);
    }
  }
  ASSERT_EQ(moved->positions.size(), 1u);
  EXPECT_EQ(moved->positions[0].uid, "U222-265598");
  // The P&L stays with the account that was current when the stream started, and so does the
  // summary merged into it: 125000.5 is the net liquidation of DU111.
  EXPECT_EQ(second->account_id, "DU111");
  EXPECT_EQ(second->metrics.dayNetPl, 4);
  EXPECT_EQ(second->metrics.netLiquidation, 125000.5);
  stop_threads(*started.connection, *started.stream);
}

void expect_no_positions(const std::vector<BrokerEvent>& events) {
  for (const BrokerEvent& event : events) {
    EXPECT_FALSE(std::holds_alternative<event::Positions>(event));
  }
}

TEST(IbkrEventStreamTest, DisconnectRightAfterStartEndsAllThreeThreadsBeforeAnyPoll) {
  // Capturing starts before the threads do and ends after stop_threads has seen the channel close.
  // The check thus relies on each thread writing its exit line before it lets go of the channel.
  StderrCapture capture;
  auto started = connect_and_start(base_scenario(), fast_settings());
  ASSERT_TRUE(started.stream);
  expect_no_positions(stop_threads(*started.connection, *started.stream));
  const std::string err = capture.finish();
  for (const char* line :
       {"[ibkr] position polling thread exited\n", "[ibkr] order stream thread exited\n",
        "[ibkr] P&L stream thread exited\n"}) {
    EXPECT_NE(err.find(line), std::string::npos) << line << err;
  }
}

TEST(IbkrEventStreamTest, AFailedPositionPollSendsNothing) {
  auto scenario = base_scenario();
  // The braces make a JSON object with the single key stop_answering.
  scenario["faults"] = {{"stop_answering", "requests"}};
  IbkrSettings settings = fast_settings(1);
  // The bound has to be far below the sleep further down, or no poll would have time to fail
  // before the disconnect.
  settings.client.answer_timeout = 100ms;
  StderrCapture capture;
  auto started = connect_and_start(scenario, settings);
  ASSERT_TRUE(started.stream);
  // Room for a few polls, each failing after the answer bound.
  std::this_thread::sleep_for(600ms);
  expect_no_positions(stop_threads(*started.connection, *started.stream));
  const std::string err = capture.finish();
  const std::string failed = "[ibkr] failed to fetch positions: ";
  // Connecting already logs this failure once, so a single match proves nothing about the polling
  // thread; the second search, from first + 1, looks for a failure that came later.
  const auto first = err.find(failed);
  ASSERT_NE(first, std::string::npos) << err;
  EXPECT_NE(err.find(failed, first + 1), std::string::npos) << "no poll failed after the connect\n"
                                                            << err;
}

std::size_t thread_count() {
  const std::filesystem::path tasks("/proc/self/task");
  // Linux keeps one directory per thread under /proc/self/task; the default-constructed iterator
  // marks the end.
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(tasks), {}));
}

// Threads of earlier tests may still be on their way out.
std::size_t settled_thread_count() {
  std::size_t count = thread_count();
  // Two equal counts 50 ms apart are taken as settled. After 40 rounds, about 2 s, the latest
  // count is returned even if it still changes.
  for (int i = 0; i < 40; ++i) {
    std::this_thread::sleep_for(50ms);
    const std::size_t now = thread_count();
    if (now == count) {
      break;
    }
    count = now;
  }
  return count;
}

TEST(IbkrEventStreamTest, ReleasingAnUnrunStartStartsNoThreadAndClosesTheConnection) {
  RunningGateway gateway(base_scenario());
  // Counted with the gateway already running, so that its own threads belong to the baseline.
  const std::size_t before = settled_thread_count();
  StderrCapture capture;
  {
    // Calls connect directly because connect_and_start would run the start. The result dies with
    // this block, and the count is taken right after it without settling, so the reader thread
    // must be gone by the time the destructor returns.
    auto connection = connect(config_for(gateway), fast_settings());
    ASSERT_TRUE(connection) << connection.error().display();
    // The library's reader thread.
    EXPECT_EQ(thread_count(), before + 1);
  }
  // Stream threads would hold the broker and with it the connection and its reader.
  EXPECT_EQ(thread_count(), before);
  EXPECT_EQ(capture.finish().find("thread exited"), std::string::npos);
}

}  // namespace
}  // namespace quorvane::ibkr::testing
