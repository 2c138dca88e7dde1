// Orders sent through submit_order and preview_order against the sandbox's
// TWS API gateway: the receipt and the order it names in the stream, the
// what-if figures, and how TWS's refusals reach the stream and order_refusal.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "connector_harness.hpp"
#include "ibkr/ibkr_broker.hpp"

namespace quorvane::ibkr::testing {
namespace {

using nlohmann::json;

// Used both in the scenario and in the expected results, so the tests compare the exact text that
// the gateway was told to send.
constexpr const char* kRefusedByScenario = "Order rejected - reason:YOUR ORDER IS NOT ACCEPTED";

// A market order for AAPL can fill, while an order for BAD is rejected with the reason given here.
// MSFT is not listed on purpose of the tests below: a limit order for it goes to WORKING and stays
// there.
json submission_scenario() {
  json scenario = base_scenario();
  scenario["contracts"] = json::parse(R"json([
    {"con_id": 265598, "symbol": "AAPL", "last_price": 172.5},
    {"con_id": 5002, "symbol": "BAD", "reject_reason": "no trading permissions"}
  ])json");
  return scenario;
}

// A scenario whose gateway answers every placement, what-if or not, with
// only an error notice for the order id.
json refusing_scenario() {
  json scenario = submission_scenario();
  // The outer braces make an array and the inner ones an object, so the scenario gets a list with
  // one error entry.
  scenario["errors"] = {
      {{"request", "place_order"}, {"code", 201}, {"message", kRefusedByScenario}}};
  return scenario;
}

// A buy of 5 for the day. The quantity returns as 5 in the expected orders further down, so
// changing it here means changing them as well. Leaving out the limit gives a ticket without a
// price, which the LIMIT case of the refusal test needs.
OrderTicket ticket(const std::string& symbol, const std::string& type,
                   std::optional<double> limit = std::nullopt) {
  OrderTicket made;
  made.symbol = symbol;
  made.side = "BUY";
  made.order_type = type;
  made.quantity = 5;
  made.limit_price = limit;
  made.time_in_force = "DAY";
  return made;
}

// The orders of the Orders events for `order_id` until `last` holds for one
// of them or 10 s pass. `last` sees each order once, as it arrives, so it may
// count them; other events (the P&L stream's, say) do not call it again.
std::vector<Order> orders_until(EventStream& stream, const std::string& order_id,
                                const std::function<bool(const Order&)>& last) {
  std::vector<Order> seen;
  // One deadline covers the whole wait, so a steady flow of unrelated events cannot prolong it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (true) {
    Taken<BrokerEvent> taken = stream.events.take_until(deadline);
    if (taken.status != TakeStatus::Value) {
      // Reached on a timeout and also when the channel closes. The failure does not stop the
      // caller, which gets the orders seen so far and has to check them before using the last one.
      ADD_FAILURE() << "no further event for order " << order_id;
      return seen;
    }
    if (const auto* orders = std::get_if<event::Orders>(&*taken.value)) {
      for (const Order& order : orders->orders) {
        if (order.orderId != order_id) {
          continue;
        }
        seen.push_back(order);
        if (last(order)) {
          return seen;
        }
      }
    }
  }
}

TEST(IbkrOrderSubmissionTest, SubmitReturnsTheOrderIdTheStreamCarries) {
  StderrCapture quiet;
  Started started = connect_and_start(submission_scenario(), fast_settings());
  ASSERT_TRUE(started.stream);
  Broker& broker = *started.connection->broker;

  // This is the first order on the connection and gets id 100; the other tests rely on the same
  // starting number.
  auto receipt = broker.submit_order(ticket("MSFT", "LIMIT", 300.0));
  ASSERT_TRUE(receipt) << receipt.error().display();
  EXPECT_EQ(receipt->reply, "Order 100 submitted");
  EXPECT_EQ(receipt->order_id, "100");
  EXPECT_EQ(receipt->request_id, std::nullopt);
  // Earlier events may show the order in another state, so the wait goes on until TWS reports it
  // as working.
  const auto seen = orders_until(*started.stream, "100",
                                 [](const Order& order) { return order.status == "WORKING"; });
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().instrument, "MSFT");
  EXPECT_EQ(seen.back().limitPrice, 300.0);
  // An accepted order must leave no refusal behind.
  EXPECT_EQ(broker.order_refusal("100"), std::nullopt);

  // place_order takes the same path: the next id, the same reply.
  auto placed = broker.place_order("MSFT", "BUY", "MARKET", 1, std::nullopt, "DAY", std::nullopt,
                                   std::nullopt);
  ASSERT_TRUE(placed);
  EXPECT_EQ(*placed, "Order 101 submitted");
  stop_threads(*started.connection, *started.stream);
}

TEST(IbkrOrderSubmissionTest, PreviewSendsTheSameOrderAsAWhatIf) {
  RunningGateway gateway(submission_scenario());
  BrokerConnection connection = connect_to(gateway);
  // A preview uses up an order id just as a real order does: it takes 100, and the submission
  // after it gets 101.
  ASSERT_TRUE(connection.broker->preview_order(ticket("AAPL", "LIMIT", 170.25)));
  ASSERT_TRUE(connection.broker->submit_order(ticket("AAPL", "LIMIT", 170.25)));
  const auto sent = logged(gateway, "place_order", 2);
  ASSERT_EQ(sent.size(), 2u);
  // The loop indexes both requests with the size of the first, so the sizes have to match before
  // it runs.
  ASSERT_EQ(sent[0].size(), sent[1].size());
  std::vector<std::size_t> differing;
  for (std::size_t i = 0; i < sent[0].size(); ++i) {
    if (sent[0][i] != sent[1][i]) {
      differing.push_back(i);
    }
  }
  // The order id and the what-if flag, nothing else.
  ASSERT_EQ(differing.size(), 2u);
  // Field 1 is the order id. The position of the what-if flag is not fixed here; it is whichever
  // other field differs, recognised by its values 1 for the preview and 0 for the order.
  EXPECT_EQ(differing[0], 1u);
  EXPECT_EQ(sent[0][1], "100");
  EXPECT_EQ(sent[1][1], "101");
  EXPECT_EQ(sent[0][differing[1]], "1");
  EXPECT_EQ(sent[1][differing[1]], "0");
}

TEST(IbkrOrderSubmissionTest, PreviewFiguresKeepWhatTwsLeftUnknownAbsent) {
  OrderPreview full;
  full.init_margin_before = 1000.5;
  full.init_margin_change = 250;
  full.init_margin_after = 1250.5;
  full.maint_margin_before = 900;
  full.maint_margin_change = 200;
  full.maint_margin_after = 1100;
  full.equity_with_loan_before = 125000.5;
  full.equity_with_loan_change = -1.25;
  full.equity_with_loan_after = 124999.25;
  full.commission = 1.25;
  full.min_commission = 1;
  full.max_commission = 2.5;
  full.commission_currency = "USD";
  full.warning = "Order size exceeds the limit";
  // The expected result when TWS sends empty strings: these figures stay absent, and so do an
  // empty currency and an empty warning. The commission is missing from the input altogether and
  // is absent for that reason.
  OrderPreview partial;
  partial.init_margin_change = 250;
  partial.min_commission = 1;
  partial.max_commission = 2.5;
  const struct {
    const char* name;
    // The margin and equity figures are strings and the commissions numbers, so both ways of
    // leaving a figure unknown, an empty string and a missing key, are covered.
    const char* what_if;
    OrderPreview preview;
  } cases[] = {
      {"every figure",
       R"({"init_margin_before": "1000.5", "maint_margin_before": "900",
           "equity_with_loan_before": "125000.5", "init_margin_change": "250",
           "maint_margin_change": "200", "equity_with_loan_change": "-1.25",
           "init_margin_after": "1250.5", "maint_margin_after": "1100",
           "equity_with_loan_after": "124999.25", "commission": 1.25, "min_commission": 1,
           "max_commission": 2.5, "commission_currency": "USD",
           "warning_text": "Order size exceeds the limit"})",
       full},
      {"unset and empty figures",
       R"({"init_margin_before": "", "init_margin_change": "250", "min_commission": 1,
           "max_commission": 2.5, "commission_currency": "", "warning_text": ""})",
       partial},
      {"nothing known", "{}", OrderPreview{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json scenario = submission_scenario();
    scenario["what_if"] = json::parse(c.what_if);
    // The what-if answer is part of the scenario, so each case needs its own gateway and
    // connection.
    RunningGateway gateway(scenario);
    BrokerConnection connection = connect_to(gateway);
    auto preview = connection.broker->preview_order(ticket("AAPL", "MARKET"));
    ASSERT_TRUE(preview) << preview.error().display();
    // Compared field by field, so that a failure names the figure that is wrong.
    EXPECT_EQ(preview->init_margin_before, c.preview.init_margin_before);
    EXPECT_EQ(preview->init_margin_change, c.preview.init_margin_change);
    EXPECT_EQ(preview->init_margin_after, c.preview.init_margin_after);
    EXPECT_EQ(preview->maint_margin_before, c.preview.maint_margin_before);
    EXPECT_EQ(preview->maint_margin_change, c.preview.maint_margin_change);
    EXPECT_EQ(preview->maint_margin_after, c.preview.maint_margin_after);
    EXPECT_EQ(preview->equity_with_loan_before, c.preview.equity_with_loan_before);
    EXPECT_EQ(preview->equity_with_loan_change, c.preview.equity_with_loan_change);
    EXPECT_EQ(preview->equity_with_loan_after, c.preview.equity_with_loan_after);
    EXPECT_EQ(preview->commission, c.preview.commission);
    EXPECT_EQ(preview->min_commission, c.preview.min_commission);
    EXPECT_EQ(preview->max_commission, c.preview.max_commission);
    EXPECT_EQ(preview->commission_currency, c.preview.commission_currency);
    EXPECT_EQ(preview->warning, c.preview.warning);
    EXPECT_EQ(preview->reply, std::nullopt);
  }
}

TEST(IbkrOrderSubmissionTest, RefusedPreviewAndTicketsRefusedBeforeSending) {
  RunningGateway gateway(refusing_scenario());
  BrokerConnection connection = connect_to(gateway);
  Broker& broker = *connection.broker;
  // Only the first ticket reaches the gateway. The other two are turned down by the connector, for
  // their type or for a missing limit price, yet the caller sees the same kind of error in all
  // three cases.
  const struct {
    OrderTicket ticket;
    std::string message;
  } cases[] = {
      {ticket("AAPL", "MARKET"),
       std::string("Failed to preview order: TWS error 201: ") + kRefusedByScenario},
      {ticket("AAPL", "STOP"), "Unsupported order type: STOP"},
      {ticket("AAPL", "LIMIT"), "Limit price required for LIMIT orders"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto preview = broker.preview_order(c.ticket);
    ASSERT_FALSE(preview);
    EXPECT_EQ(preview.error().kind(), BrokerError::Kind::Config);
    EXPECT_EQ(preview.error().message(), c.message);
  }
  // One logged placement for three previews shows that the last two were never sent. No waiting is
  // needed, because the first preview has already had its answer.
  EXPECT_EQ(logged(gateway, "place_order").size(), 1u);
  {
    // The capture ends with this block and swallows what the disconnect writes to stderr.
    StderrCapture quiet;
    broker.disconnect();
  }
  // After the disconnect a valid ticket fails with an error value; it must not hang or throw.
  auto gone = broker.submit_order(ticket("AAPL", "MARKET"));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message(), "IBKR client disconnected");
}

TEST(IbkrOrderSubmissionTest, RefusalIsKeptAndTheOrderSentAgainAsRejected) {
  Order described;  // as TWS described the order: open order and status
  described.account = "DU111";
  described.orderId = "100";
  described.orderChainId = "100";
  described.type = "MARKET";
  described.instrument = "BAD";
  described.status = "REJECTED";
  described.side = "BUY";
  described.tif = "DAY";
  described.timeInForce = "DAY";
  described.quantity = 5;
  described.filledQuantity = 0;
  described.remainingQuantity = 5;
  // Without a status record there are no fill figures, so filled and remaining are absent here,
  // whereas the described order has 0 and 5.
  Order placed = described;  // TWS never described it: the order as placed
  placed.instrument = "AAPL";
  placed.filledQuantity = std::nullopt;
  placed.remainingQuantity = std::nullopt;
  const struct {
    const char* name;
    json scenario;
    const char* symbol;
    std::string reason;
    // How many events must show the order as REJECTED. For BAD these are the open order, the
    // status and the resend after the notice, so 3; with nothing but the notice there is just the
    // resend, so 1.
    std::size_t rejected_events;
    Order last;
  } cases[] = {
      // Open order and status (both Inactive), then notice 201, then the resend.
      {"rejected after its records", submission_scenario(), "BAD",
       "Order rejected - reason:no trading permissions", 3, described},
      {"refused without any record", refusing_scenario(), "AAPL", kRefusedByScenario, 1, placed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StderrCapture quiet;
    Started started = connect_and_start(c.scenario, fast_settings());
    ASSERT_TRUE(started.stream);
    Broker& broker = *started.connection->broker;
    ASSERT_TRUE(broker.submit_order(ticket(c.symbol, "MARKET")));
    std::size_t rejected = 0;
    // The counter rises only for rejected orders, because && skips the right side otherwise. The
    // wait ends at the expected event, which makes the last order seen the resent one.
    const auto seen = orders_until(*started.stream, "100", [&](const Order& order) {
      return order.status == "REJECTED" && ++rejected == c.rejected_events;
    });
    ASSERT_EQ(rejected, c.rejected_events);
    EXPECT_EQ(seen.back(), c.last);
    // Recorded before the last event left.
    EXPECT_EQ(broker.order_refusal("100"), c.reason);
    // An id that was never used and one that is not a number both give no refusal instead of an
    // error.
    EXPECT_EQ(broker.order_refusal("101"), std::nullopt);
    EXPECT_EQ(broker.order_refusal("x"), std::nullopt);
    stop_threads(*started.connection, *started.stream);
  }
}

TEST(IbkrOrderSubmissionTest, RefusedCancelLeavesTheOrderAsItWas) {
  StderrCapture quiet;
  Started started = connect_and_start(submission_scenario(), fast_settings());
  ASSERT_TRUE(started.stream);
  Broker& broker = *started.connection->broker;
  ASSERT_TRUE(broker.submit_order(ticket("AAPL", "MARKET")));
  // The filled quantity is part of the condition because an event built from the open order alone
  // does not carry it. An event for order 100 left in the stream here would fail the check at the
  // end.
  const auto filled = orders_until(*started.stream, "100", [](const Order& order) {
    return order.status == "FILLED" && order.filledQuantity == 5.0;
  });
  ASSERT_FALSE(filled.empty());
  // TWS refuses: 10148, the order is already filled; then 10147 for an unknown one.
  EXPECT_FALSE(broker.cancel_order("DU111", "100"));
  EXPECT_FALSE(broker.cancel_order("DU111", "555"));
  // This order serves as a marker: its price of 1.0 keeps it working, and events caused by the
  // refused cancels are expected ahead of its own.
  ASSERT_TRUE(broker.submit_order(ticket("MSFT", "LIMIT", 1.0)));
  std::vector<std::string> statuses;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (statuses.empty() || statuses.back() != "101 WORKING") {
    Taken<BrokerEvent> taken = started.stream->events.take_until(deadline);
    ASSERT_EQ(taken.status, TakeStatus::Value);
    if (const auto* orders = std::get_if<event::Orders>(&*taken.value)) {
      // The order stream sends one order per event, so the first is the only one; at() throws if
      // the list is empty.
      const Order& order = orders->orders.at(0);
      statuses.push_back(fmt::format("{} {}", *order.orderId, *order.status));
    }
  }
  for (const std::string& status : statuses) {
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix "100". A match would mean that a refused cancel had sent the filled order again.
    EXPECT_EQ(status.rfind("100", 0), std::string::npos) << status;
  }
  // A refused cancel is no refusal of the order, so nothing may be recorded for the filled id or
  // for the unknown one.
  EXPECT_EQ(broker.order_refusal("100"), std::nullopt);
  EXPECT_EQ(broker.order_refusal("555"), std::nullopt);
  stop_threads(*started.connection, *started.stream);
}

}  // namespace
}  // namespace quorvane::ibkr::testing
