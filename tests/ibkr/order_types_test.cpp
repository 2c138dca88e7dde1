// Stop, trailing-stop and bracket orders and order changes through the
// connector against the sandbox's gateway, whose market moves along a price
// path: what TWS answers for each order reaches the stream.

#include <gtest/gtest.h>

#include <map>

#include "connector_harness.hpp"
#include "ibkr/ticket_orders.hpp"

namespace quorvane::ibkr::testing {
namespace {

using nlohmann::json;

// AAPL at 100, moving to 104 once the first order is placed; MSFT at 50,
// falling to 48.5.
json moving_scenario() {
  // Only the contracts are replaced, so everything else a test sees from the gateway, such as the
  // open orders 7 and 8 of the modify test, does not come from this function.
  json scenario = base_scenario();
  scenario["contracts"] = json::parse(R"json([
    {"con_id": 265598, "symbol": "AAPL", "last_price": 100, "price_path": [104]},
    {"con_id": 272093, "symbol": "MSFT", "last_price": 50, "price_path": [49, 48.5]}
  ])json");
  return scenario;
}

// Leaves every price, trail and exit unset, so each test adds just the fields its order type
// needs, or leaves one out to be refused.
OrderTicket ticket(const std::string& symbol, const std::string& side, const std::string& type) {
  OrderTicket made;
  made.symbol = symbol;
  made.side = side;
  made.order_type = type;
  made.quantity = 10;
  made.time_in_force = "DAY";
  return made;
}

// The last status of each order the stream shows, until `done` holds for
// that table or 10 s pass.
std::map<std::string, std::string> statuses_until(
    EventStream& stream,
    const std::function<bool(const std::map<std::string, std::string>&)>& done) {
  // Keyed by order id, so a later event overwrites an earlier status: an order that went from
  // WORKING to FILLED shows only FILLED. An order without an id lands under the empty key.
  std::map<std::string, std::string> last;
  // Fixed once before the loop, so the 10 s cover the whole wait and do not start again with each
  // event.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The condition is tested before each take, so no event is taken once the table satisfies it,
  // and later events stay in the stream.
  while (!done(last)) {
    Taken<BrokerEvent> taken = stream.events.take_until(deadline);
    if (taken.status != TakeStatus::Value) {
      // An ASSERT macro cannot be used in a function that returns a value. The failure is recorded
      // and the partial table returned, so the caller's checks still run against what arrived.
      ADD_FAILURE() << "the orders did not reach the expected statuses";
      break;
    }
    if (const auto* orders = std::get_if<event::Orders>(&*taken.value)) {
      for (const Order& order : orders->orders) {
        last[std::string(order.orderId.value_or(""))] = std::string(order.status.value_or(""));
      }
    }
  }
  return last;
}

TEST(IbkrOrderTypesTest, BracketEntryFillsThenOneExitFillsAndTheOtherIsCancelled) {
  StderrCapture quiet;
  Started started = connect_and_start(moving_scenario(), fast_settings());
  ASSERT_TRUE(started.stream);
  OrderTicket bracket = ticket("AAPL", "BUY", "MARKET");
  // The take-profit comes first and the stop-loss second. With the market moving to 104, the
  // take-profit at 103 is passed while the stop-loss at 95 is never touched, which decides which
  // exit fills.
  bracket.exits = {103.0, 95.0};
  auto receipt = started.connection->broker->submit_order(bracket);
  ASSERT_TRUE(receipt) << receipt.error().display();
  EXPECT_EQ(receipt->order_id, "100");
  // The exit ids follow the order of the exits: 101 is the take-profit and 102 the stop-loss, so
  // the wait below expects 101 to fill and 102 to be cancelled.
  EXPECT_EQ(receipt->exit_order_ids, (std::vector<std::string>{"101", "102"}));
  // Each lookup is guarded by count because at() throws for an order the stream has not shown yet.
  // The entry is not part of the condition; it is checked once both exits are settled.
  const auto last = statuses_until(*started.stream, [](const auto& table) {
    return table.count("101") && table.at("101") == "FILLED" && table.count("102") &&
           table.at("102") == "CANCELLED";
  });
  EXPECT_EQ(last.at("100"), "FILLED");

  // The entry and its two exits, nothing more.
  const auto sent = logged(*started.gateway, "place_order", 3);
  ASSERT_EQ(sent.size(), 3u);
  stop_threads(*started.connection, *started.stream);
}

TEST(IbkrOrderTypesTest, StopsTriggerWhenTheMarketReachesThem) {
  StderrCapture quiet;
  Started started = connect_and_start(moving_scenario(), fast_settings());
  ASSERT_TRUE(started.stream);
  Broker& broker = *started.connection->broker;
  // This stop goes in first to set the price path moving: a sell stop triggers when the market
  // falls to its price, and 48.5 stays above 45, so the order is still working at the end.
  OrderTicket far_stop = ticket("MSFT", "SELL", "STOP");
  far_stop.stop_price = 45;
  OrderTicket stop = ticket("MSFT", "SELL", "STOP");
  stop.stop_price = 48.75;
  // Submitted last on purpose. Placed at 48.5, its stop is 48.5 - 1 = 47.5. Placed before the
  // walk, it would start from 50 - 1 = 49, a level the fall to 48.5 goes through.
  OrderTicket trailing = ticket("MSFT", "SELL", "TRAIL");
  trailing.trail_amount = 1;
  ASSERT_TRUE(broker.submit_order(far_stop));  // 100: MSFT walks 49, 48.5 here
  ASSERT_TRUE(broker.submit_order(stop));      // 101: at 48.5, through 48.75
  ASSERT_TRUE(broker.submit_order(trailing));  // 102: stop at 47.5, not reached
  const auto last = statuses_until(*started.stream, [](const auto& table) {
    return table.count("101") && table.at("101") == "FILLED" && table.count("102") &&
           table.at("102") == "WORKING";
  });
  EXPECT_EQ(last.at("100"), "WORKING");
  stop_threads(*started.connection, *started.stream);
}

TEST(IbkrOrderTypesTest, ModifyPlacesTheWorkingOrderAgainUnderItsIdWithTheChange) {
  StderrCapture quiet;
  Started started = connect_and_start(moving_scenario(), fast_settings());
  ASSERT_TRUE(started.stream);
  Broker& broker = *started.connection->broker;
  // The change lists quantity, limit price and stop price in that order; std::nullopt marks a
  // value the caller does not want changed.
  auto receipt = broker.modify_order("7", OrderChange{12.0, 99.5, std::nullopt});
  ASSERT_TRUE(receipt) << receipt.error().display();
  EXPECT_EQ(receipt->reply, "Order 7 modified");
  std::optional<Order> changed;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The receipt only tells that the request was taken, so the new values are awaited on the
  // stream. Matching the limit of 99.5 as well as the id passes over any event that still shows
  // order 7 with its old price.
  while (!changed) {
    Taken<BrokerEvent> taken = started.stream->events.take_until(deadline);
    ASSERT_EQ(taken.status, TakeStatus::Value);
    if (const auto* orders = std::get_if<event::Orders>(&*taken.value)) {
      for (const Order& order : orders->orders) {
        if (order.orderId == "7" && order.limitPrice == 99.5) {
          changed = order;
        }
      }
    }
  }
  EXPECT_EQ(changed->quantity, 12.0);
  EXPECT_EQ(changed->status, "WORKING");
  const auto sent = logged(*started.gateway, "place_order", 1);
  ASSERT_EQ(sent.size(), 1u);
  // The change travels as another place_order under id 7. A fresh id here would mean a second
  // order at TWS instead of a changed one.
  EXPECT_EQ(sent[0][1], "7");

  // A market order has no limit price; the filled order cannot change; an
  // unknown one is not open. None is sent.
  const struct {
    const char* id;
    OrderChange change;
    const char* message;
  } refused[] = {
      {"8", {std::nullopt, 10.0, std::nullopt}, "Order 8 is a MARKET order: it has no limit price"},
      {"8", {std::nullopt, std::nullopt, 9.0}, "Order 8 is a MARKET order: it has no stop price"},
      {"55", {1.0, std::nullopt, std::nullopt}, "Order 55 is not open at TWS"},
      {"7", {}, "Nothing to change: give a quantity, a limit or a stop price"},
  };
  // ASSERT_FALSE has to come before error() is read, since an accepted change has no error to
  // read.
  for (const auto& c : refused) {
    auto answer = broker.modify_order(c.id, c.change);
    ASSERT_FALSE(answer) << c.id;
    EXPECT_EQ(answer.error().message(), c.message);
  }
  // The single entry is the successful change from above, so the count staying at one shows that
  // the refusals happened before anything was sent.
  EXPECT_EQ(logged(*started.gateway, "place_order").size(), 1u);
  stop_threads(*started.connection, *started.stream);
}

TEST(IbkrOrderTypesTest, ModifyOfAFilledOrderIsRefusedBeforeSending) {
  // The filled order has to be in the scenario before the gateway is built from it. This test
  // connects without starting the event stream, so the refusal does not depend on anyone reading
  // order events.
  json scenario = moving_scenario();
  scenario["open_orders"].push_back(json::parse(R"json(
    {"order_id": 9, "account": "DU111", "con_id": 265598, "symbol": "AAPL", "action": "BUY",
     "quantity": 10, "order_type": "LMT", "limit_price": 101.0, "status": "Filled", "filled": 10})json"));
  RunningGateway gateway(scenario);
  BrokerConnection connection = connect_to(gateway);
  auto answer = connection.broker->modify_order("9", OrderChange{std::nullopt, 102.0, {}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message(), "Order 9 is FILLED: nothing to change");
  EXPECT_TRUE(logged(gateway, "place_order").empty());
}

// Calls orders_for_ticket directly, so these rules are checked without a gateway or a connection.
TEST(IbkrOrderTypesTest, TicketsWithoutTheirPricesOrWithCrossedExitsAreRefused) {
  // It has a stop price but no limit price. The refusal names the order type, not the price that
  // is absent.
  OrderTicket stop_limit = ticket("AAPL", "BUY", "STOP_LIMIT");
  stop_limit.stop_price = 10;
  // A trail is given either as an amount or as a percentage; setting both is refused just like an
  // incomplete ticket.
  OrderTicket both_trails = ticket("AAPL", "SELL", "TRAIL");
  both_trails.trail_amount = 1;
  both_trails.trail_percent = 2;
  // Exits are read as take-profit, then stop-loss. A buy needs the profit above the loss, so 95
  // and 103 are crossed; a sell needs the opposite, so the same numbers swapped are crossed there.
  OrderTicket crossed_buy = ticket("AAPL", "BUY", "MARKET");
  crossed_buy.exits = {95.0, 103.0};
  OrderTicket crossed_sell = ticket("AAPL", "SELL", "MARKET");
  crossed_sell.exits = {103.0, 95.0};
  const struct {
    OrderTicket ticket;
    const char* message;
  } cases[] = {
      {stop_limit, "Unsupported order type: STOP_LIMIT"},
      {both_trails, "Unsupported order type: TRAIL"},
      {crossed_buy, "The take-profit 95 must be above the stop-loss 103 for a buy"},
      {crossed_sell, "The take-profit 103 must be below the stop-loss 95 for a sell"},
  };
  for (const auto& c : cases) {
    auto orders = orders_for_ticket(c.ticket, "DU111");
    ASSERT_FALSE(orders) << c.message;
    EXPECT_EQ(orders.error().message(), c.message);
  }
}

}  // namespace
}  // namespace quorvane::ibkr::testing
