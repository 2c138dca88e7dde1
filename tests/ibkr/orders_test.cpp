// Orders, cancels, symbol search and contract details of the connector
// against the sandbox's TWS API gateway: the requests it sends at every
// server version, the answers it gives, and order life cycles as the state
// sees them through apply_event.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "connector_harness.hpp"
#include "ibkr/ibkr_broker.hpp"
#include "state/broker_state.hpp"

namespace quorvane::ibkr::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The contracts differ so that a test can pick the behaviour it needs by symbol: PART fills 4
// units of an order and leaves the rest working, BAD is refused, APPS has a tick of 0 and a
// multiplier written as a string, and APPX has a security type other than stock. MSFT has no last
// price, and the limit buy for it rests until it is cancelled.
json orders_scenario() {
  json scenario = base_scenario();
  scenario["contracts"] = json::parse(R"json([
    {"con_id": 265598, "symbol": "AAPL", "primary_exchange": "NASDAQ", "trading_class": "NMS",
     "description": "APPLE INC", "long_name": "APPLE INC", "min_tick": 0.01,
     "trading_hours": "20250425:0400-20250425:2000;20250426:CLOSED", "last_price": 172.5},
    {"con_id": 272093, "symbol": "MSFT", "long_name": "MICROSOFT CORP"},
    {"con_id": 5001, "symbol": "PART", "long_name": "PARTLY LIQUID", "last_price": 10,
     "fill_quantity": 4},
    {"con_id": 5002, "symbol": "BAD", "reject_reason": "no trading permissions"},
    {"con_id": 5003, "symbol": "APPS", "long_name": "DIGITAL TURBINE INC", "min_tick": 0,
     "multiplier": "100"},
    {"con_id": 5004, "symbol": "APPX", "sec_type": "IOPT", "currency": "EUR",
     "description": "APP SPRINTER"}
  ])json");
  return scenario;
}

// Fields of the plain stock limit order and of its cancel, per server version.
std::size_t place_order_fields(int version) {
  if (version == 176) {
    return 115;  // still with the FA profile
  }
  // Starts from the count for 177 to 182, then adds the fields that later versions bring; the RFQ
  // pair goes away again at 190. Version 189, for example, has 114 + 1 + 1 + 2 + 1 = 119, and 190
  // has 114 + 1 + 1 + 1 = 117.
  std::size_t fields = 114;
  fields += version >= 183 ? 1 : 0;                   // customer account
  fields += version >= 184 ? 1 : 0;                   // professional customer
  fields += version >= 187 && version < 190 ? 2 : 0;  // RFQ fields
  fields += version >= 189 ? 1 : 0;                   // include overnight
  fields += version >= 192 ? 1 : 0;                   // manual order indicator
  return fields;
}

// 5 fields from 192 on, 7 for 187 to 189, and 4 for the rest, which takes in 190 and 191 as well
// as the versions up to 186.
std::size_t cancel_order_fields(int version) {
  if (version >= 192) {
    return 5;
  }
  return version >= 187 && version < 190 ? 7 : 4;
}

TEST(IbkrOrdersTest, OrderRequestsFitTheLayoutOfEveryServerVersion) {
  // One entry per version from 176 to 193, so a slip in the arithmetic of place_order_fields shows
  // before its result is used to judge a request. The index is version - 176: version 189 is entry
  // 13, which is 119. Raising the loop's upper bound needs a new entry here too.
  const std::vector<std::size_t> expected_place = {115, 114, 114, 114, 114, 114, 114, 115, 116,
                                                   116, 116, 118, 118, 119, 117, 117, 118, 118};
  for (int version = 176; version <= 193; ++version) {
    SCOPED_TRACE(version);
    ASSERT_EQ(place_order_fields(version), expected_place[version - 176]);
    json scenario = orders_scenario();
    scenario["server_version"] = version;
    // The server version is part of the scenario, so each round starts its own gateway, and the
    // order ids begin at 100 again.
    RunningGateway gateway(scenario);
    BrokerConnection connection = connect_to(gateway);
    auto placed = connection.broker->place_order("MSFT", "BUY", "LIMIT", 10, 150.5, "DAY",
                                                 std::nullopt, std::nullopt);
    ASSERT_TRUE(placed) << placed.error().display();
    EXPECT_EQ(*placed, "Order 100 submitted");
    // The gateway refuses a misshapen request and closes; the cancel proves
    // it read this one whole.
    auto cancelled = connection.broker->cancel_order("", "100");
    ASSERT_TRUE(cancelled) << cancelled.error().display();
    EXPECT_EQ(*cancelled, "Order 100 cancelled");

    const auto place = logged(gateway, "place_order");
    ASSERT_EQ(place.size(), 1u);
    EXPECT_EQ(place[0].size(), place_order_fields(version));
    // The leading 28 fields are the same for each version in the loop; those that come and go lie
    // further back and are covered by the size check. The account DU111 at index 23 is filled in
    // by the connector, since the call names none.
    const std::vector<std::string> head(place[0].begin(), place[0].begin() + 28);
    EXPECT_EQ(head, (std::vector<std::string>{"3",   "100", "0",     "MSFT", "STK", "",      "0",
                                              "",    "",    "SMART", "",     "USD", "",      "",
                                              "",    "",    "BUY",   "10",   "LMT", "150.5", "",
                                              "DAY", "",    "DU111", "",     "0",   "",      "1"}));
    const auto cancel = logged(gateway, "cancel_order");
    ASSERT_EQ(cancel.size(), 1u);
    EXPECT_EQ(cancel[0].size(), cancel_order_fields(version));
  }
}

// Side and type go out in TWS's own words: "sell" becomes SELL, LIMIT becomes LMT and MARKET
// becomes MKT. The 99.0 passed with the market order is left out, so its price field is empty.
TEST(IbkrOrdersTest, PlaceOrderMapsSideTypeAndTimeInForceAndCountsIds) {
  RunningGateway gateway(orders_scenario());
  BrokerConnection connection = connect_to(gateway);
  Broker& broker = *connection.broker;
  auto first =
      broker.place_order("MSFT", "sell", "LIMIT", 3, 411.25, "FOK", std::nullopt, std::nullopt);
  auto second =
      broker.place_order("MSFT", "BUY", "MARKET", 2, 99.0, "GTC", std::nullopt, std::nullopt);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, "Order 100 submitted");
  EXPECT_EQ(*second, "Order 101 submitted");
  const auto place = logged(gateway, "place_order", 2);
  ASSERT_EQ(place.size(), 2u);
  // action, quantity, type, limit price, aux price, time in force
  const auto order_fields = [](const json& fields) {
    return std::vector<std::string>(fields.begin() + 16, fields.begin() + 22);
  };
  EXPECT_EQ(order_fields(place[0]),
            (std::vector<std::string>{"SELL", "3", "LMT", "411.25", "", "FOK"}));
  EXPECT_EQ(order_fields(place[1]), (std::vector<std::string>{"BUY", "2", "MKT", "", "", "GTC"}));
}

TEST(IbkrOrdersTest, RefusalsThatNeedNoConnection) {
  RunningGateway gateway(orders_scenario());
  BrokerConnection connection = connect_to(gateway);
  Broker& broker = *connection.broker;
  // The same four refusals come back before and after the disconnect, which shows that arguments
  // are checked ahead of the connection. With the checks the other way round, the second pass
  // would get "IBKR client disconnected" instead.
  for (bool disconnected : {false, true}) {
    SCOPED_TRACE(disconnected);
    if (disconnected) {
      StderrCapture quiet;
      broker.disconnect();
    }
    auto stop_limit =
        broker.place_order("AAPL", "BUY", "STOP_LIMIT", 1, 10.0, "DAY", std::nullopt, std::nullopt);
    ASSERT_FALSE(stop_limit);
    EXPECT_EQ(stop_limit.error().kind(), BrokerError::Kind::Config);
    EXPECT_EQ(stop_limit.error().message(), "Unsupported order type: STOP_LIMIT");
    auto no_price = broker.place_order("AAPL", "BUY", "LIMIT", 1, std::nullopt, "DAY", std::nullopt,
                                       std::nullopt);
    ASSERT_FALSE(no_price);
    EXPECT_EQ(no_price.error().message(), "Limit price required for LIMIT orders");
    auto invalid = broker.cancel_order("", "12a");
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().message(), "Invalid order ID: 12a");
    auto close = broker.close_position("AAPL-1", "AAPL");
    ASSERT_FALSE(close);
    EXPECT_EQ(close.error().message(), "Use close_symbol_position for AAPL instead");
  }
  // The loop has left the broker disconnected, so these well-formed calls get past the argument
  // checks and fail on the connection.
  auto market = broker.place_order("AAPL", "BUY", "MARKET", 1, std::nullopt, "DAY", std::nullopt,
                                   std::nullopt);
  ASSERT_FALSE(market);
  EXPECT_EQ(market.error().message(), "IBKR client disconnected");
  auto search = broker.search_symbols("A");
  ASSERT_FALSE(search);
  EXPECT_EQ(search.error().message(), "IBKR client disconnected");
  auto details = broker.instrument_details("AAPL");
  ASSERT_FALSE(details);
  EXPECT_EQ(details.error().message(), "IBKR client disconnected");
  auto cancel = broker.cancel_order("", "7");
  ASSERT_FALSE(cancel);
  EXPECT_EQ(cancel.error().message(), "IBKR client disconnected");
  EXPECT_TRUE(logged(gateway, "place_order").empty());
}

TEST(IbkrOrdersTest, CancelOrderIdsAndTheGatewaysAnswers) {
  RunningGateway gateway(orders_scenario());
  BrokerConnection connection = connect_to(gateway);
  // Each case sets exactly one of `reply` and `error`, and the loop branches on that. An id must
  // fit a signed 32-bit integer: 2147483648 is one above the largest and is refused here, while
  // -2147483648 is the smallest, gets through and draws the gateway's own refusal. One leading
  // sign is allowed; spaces, a second sign, a bare sign and hex are not.
  const struct {
    const char* id;
    std::optional<std::string> reply;
    std::optional<std::string> error;
  } cases[] = {
      {"+7", "Order 7 cancelled", std::nullopt},
      {"-2147483648", std::nullopt,
       "Failed to cancel order: OrderId -2147483648 that needs to be cancelled is not found."},
      {"2147483648", std::nullopt, "Invalid order ID: 2147483648"},
      {"", std::nullopt, "Invalid order ID: "},
      {" 7", std::nullopt, "Invalid order ID:  7"},
      {"7 ", std::nullopt, "Invalid order ID: 7 "},
      {"+-7", std::nullopt, "Invalid order ID: +-7"},
      {"+", std::nullopt, "Invalid order ID: +"},
      {"0x7", std::nullopt, "Invalid order ID: 0x7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto result = connection.broker->cancel_order("DU111", c.id);
    if (c.reply) {
      ASSERT_TRUE(result) << result.error().display();
      EXPECT_EQ(*result, *c.reply);
    } else {
      ASSERT_FALSE(result);
      // The connector's own refusals and the gateway's share the Config kind, so the message is
      // what tells them apart.
      EXPECT_EQ(result.error().kind(), BrokerError::Kind::Config);
      EXPECT_EQ(result.error().message(), *c.error);
    }
  }
  // Only well-formed ids reach the gateway; the sign is not sent.
  const auto cancels = logged(gateway, "cancel_order");
  ASSERT_EQ(cancels.size(), 2u);
  EXPECT_EQ(cancels[0][1], "7");
  EXPECT_EQ(cancels[1][1], "-2147483648");
}

// The gateway answers a cancel with the Cancelled status and notice 202; a
// gateway that only warns, and then falls silent, confirms nothing.
TEST(IbkrOrdersTest, CancelReceiptSaysWhetherTwsConfirmed) {
  for (const bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent gateway" : "answering gateway");
    json scenario = orders_scenario();
    if (silent) {
      scenario["errors"] = {
          {{"request", "cancel_order"}, {"code", 399}, {"message", "Order Message: warning"}}};
    }
    RunningGateway gateway(scenario);
    BrokerConnection connection = connect_to(gateway);
    auto receipt = connection.broker->request_cancel("DU111", "7");
    ASSERT_TRUE(receipt) << receipt.error().display();
    EXPECT_EQ(receipt->reply, "Order 7 cancelled");
    // The reply reads the same in both cases, so `confirmed` is what tells them apart: true after
    // TWS's answer, absent and not false when no confirmation came.
    EXPECT_EQ(receipt->confirmed, silent ? std::nullopt : std::optional(true));
  }
}

// Applies events to `state` until `done` holds for it or 10 s pass.
bool apply_until(EventStream& stream, BrokerState& state,
                 const std::function<bool(const BrokerState&)>& done) {
  // `done` is asked before the first take, so a state that already fits returns at once without
  // using up an event. The deadline covers the whole wait. On false, the events taken so far stay
  // applied to `state`.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done(state)) {
    Taken<BrokerEvent> taken = stream.events.take_until(deadline);
    if (taken.status != TakeStatus::Value) {
      return false;
    }
    apply_event(state, std::move(*taken.value));
  }
  return true;
}

// The strings are captured by copy, since the returned function outlives the arguments, which may
// be temporaries. It asks for exactly one order in the state, so a wait for a new order also
// proves that the earlier ones are gone from the list.
std::function<bool(const BrokerState&)> has_order(const std::string& id,
                                                  const std::string& status) {
  return [id, status](const BrokerState& state) {
    return state.orders.size() == 1 && state.orders[0].orderId == id &&
           state.orders[0].status == status;
  };
}

// Fills in what is known when a BUY/DAY order on DU111 is placed. Status, fill figures and average
// price stay at their defaults, and the caller sets them for the stage it expects before comparing
// whole orders.
Order expected_order(const std::string& id, const std::string& symbol, const std::string& type,
                     double quantity, std::optional<double> limit) {
  Order order;
  order.account = "DU111";
  order.orderId = id;
  order.orderChainId = id;
  order.type = type;
  order.instrument = symbol;
  order.side = "BUY";
  order.tif = "DAY";
  order.timeInForce = "DAY";
  order.quantity = quantity;
  order.limitPrice = limit;
  return order;
}

// One connection carries four orders in turn, and each step waits for the state before the next
// begins. The ids 100 to 103 depend on that sequence: an order added in between shifts those after
// it.
TEST(IbkrOrdersTest, OrderLifeCyclesReachTheStateThroughTheOrderStream) {
  StderrCapture quiet;
  Started started = connect_and_start(orders_scenario(), fast_settings());
  ASSERT_TRUE(started.stream);
  BrokerConnection& connection = *started.connection;
  EventStream& stream = *started.stream;
  BrokerState& state = connection.state;
  Broker& broker = *connection.broker;

  // A marketable order: acknowledged, then filled.
  ASSERT_EQ(*broker.place_order("AAPL", "BUY", "MARKET", 10, std::nullopt, "DAY", std::nullopt,
                                std::nullopt),
            "Order 100 submitted");
  ASSERT_TRUE(apply_until(stream, state, has_order("100", "FILLED")));
  // The Filled open order comes before its status; wait for the fill figures.
  ASSERT_TRUE(apply_until(stream, state, [](const BrokerState& s) {
    return s.orders.size() == 1 && s.orders[0].filledQuantity == 10.0;
  }));
  Order filled = expected_order("100", "AAPL", "MARKET", 10, std::nullopt);
  filled.status = "FILLED";
  filled.filledQuantity = 10;
  filled.remainingQuantity = 0;
  filled.averagePrice = 172.5;
  // Comparing the whole list also shows that no other order is in it and that no field expected to
  // be unset was given a value.
  EXPECT_EQ(state.orders, std::vector<Order>{filled});

  // Partly filled: the rest keeps working.
  ASSERT_EQ(
      *broker.place_order("PART", "BUY", "LIMIT", 10, 11.0, "DAY", std::nullopt, std::nullopt),
      "Order 101 submitted");
  // PART has a last price of 10 and a fill quantity of 4, so a buy of 10 units with a limit of 11
  // trades at once: 4 filled at 10, and 10 - 4 = 6 left. The wait is on the filled quantity
  // because the order may show up before its fill.
  ASSERT_TRUE(apply_until(stream, state, [](const BrokerState& s) {
    return s.orders.size() == 1 && s.orders[0].orderId == "101" &&
           s.orders[0].filledQuantity == 4.0;
  }));
  Order partly = expected_order("101", "PART", "LIMIT", 10, 11.0);
  partly.status = "WORKING";
  partly.filledQuantity = 4;
  partly.remainingQuantity = 6;
  partly.averagePrice = 10;
  EXPECT_EQ(state.orders, std::vector<Order>{partly});

  // Resting, then cancelled.
  ASSERT_EQ(
      *broker.place_order("MSFT", "BUY", "LIMIT", 5, 300.0, "DAY", std::nullopt, std::nullopt),
      "Order 102 submitted");
  ASSERT_TRUE(apply_until(stream, state, has_order("102", "WORKING")));
  ASSERT_EQ(*broker.cancel_order("DU111", "102"), "Order 102 cancelled");
  ASSERT_TRUE(apply_until(stream, state, has_order("102", "CANCELLED")));
  EXPECT_EQ(state.orders[0].remainingQuantity, 5.0);

  // Rejected by TWS: the placement itself was sent.
  ASSERT_EQ(*broker.place_order("BAD", "BUY", "MARKET", 1, std::nullopt, "DAY", std::nullopt,
                                std::nullopt),
            "Order 103 submitted");
  ASSERT_TRUE(apply_until(stream, state, has_order("103", "REJECTED")));

  // Cancels TWS refuses are failures, with TWS's words.
  auto unknown = broker.cancel_order("DU111", "999");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(),
            "Failed to cancel order: OrderId 999 that needs to be cancelled is not found.");
  auto finished = broker.cancel_order("DU111", "100");
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().message(),
            "Failed to cancel order: OrderId 100 that needs to be cancelled cannot be "
            "cancelled, state: Filled.");
  stop_threads(connection, stream);
}

TEST(IbkrOrdersTest, SymbolSearchAndInstrumentDetails) {
  RunningGateway gateway(orders_scenario());
  BrokerConnection connection = connect_to(gateway);
  Broker& broker = *connection.broker;

  // The match ignores case and looks beyond the symbol: "app" is not in AAPL but is in its name,
  // APPLE INC.
  auto found = broker.search_symbols("app");
  ASSERT_TRUE(found) << found.error().display();
  std::vector<std::pair<std::string, std::optional<std::string>>> names;
  std::vector<std::string> types;
  for (const SymbolMatch& match : *found) {
    names.emplace_back(*match.name, match.description);
    types.push_back(*match.type);
  }
  // APPS has a long name but no description in the scenario; the search leaves the description
  // absent and does not fall back on the long name, as instrument_details does.
  EXPECT_EQ(names, (std::vector<std::pair<std::string, std::optional<std::string>>>{
                       {"AAPL", "APPLE INC"}, {"APPS", std::nullopt}, {"APPX", "APP SPRINTER"}}));
  // A security type with no name of its own here keeps its TWS code inside Other(...).
  EXPECT_EQ(types, (std::vector<std::string>{"Stock", "Stock", "Other(\"IOPT\")"}));
  EXPECT_EQ((*found)[0].id, "265598");
  EXPECT_EQ(logged(gateway, "matching_symbols").at(0).at(2), "app");

  auto aapl = broker.instrument_details("AAPL");
  ASSERT_TRUE(aapl) << aapl.error().display();
  Instrument expected;
  expected.id = "265598";
  expected.symbol = "AAPL";
  expected.description = "APPLE INC";  // the long name: contract details carry no description
  expected.type = "Stock";
  expected.currency = "USD";
  expected.priceIncrement = 0.01;
  expected.tradingHours = "20250425:0400-20250425:2000; 20250426:CLOSED";
  EXPECT_EQ(*aapl, expected);

  auto apps = broker.instrument_details("APPS");
  ASSERT_TRUE(apps);
  EXPECT_EQ(apps->description, "DIGITAL TURBINE INC");
  // A tick of 0 counts as unknown and gives no increment, while the multiplier is set as the
  // string "100" and comes back as a number.
  EXPECT_FALSE(apps->priceIncrement);
  EXPECT_EQ(apps->multiplier, 100.0);
  EXPECT_FALSE(apps->tradingHours);

  auto unknown = broker.instrument_details("NOPE");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(),
            "Contract details failed: TWS error 200: No security definition has been found for "
            "the request");
}

TEST(IbkrOrdersTest, EmptyAndRefusedLookups) {
  json empty = orders_scenario();
  empty["faults"] = {{"empty_answer", "contract_details"}};
  RunningGateway empty_gateway(empty);
  BrokerConnection empty_connection = connect_to(empty_gateway);
  // For a single instrument an empty answer is an error; for the search below it is a success with
  // an empty list. A refused search, the third case, is an error with TWS's words.
  auto none = empty_connection.broker->instrument_details("AAPL");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "No contract found for AAPL");

  json nothing_found = orders_scenario();
  nothing_found["faults"] = {{"empty_answer", "matching_symbols"}};
  RunningGateway quiet_gateway(nothing_found);
  BrokerConnection quiet_connection = connect_to(quiet_gateway);
  auto no_matches = quiet_connection.broker->search_symbols("AAPL");
  ASSERT_TRUE(no_matches);
  EXPECT_TRUE(no_matches->empty());

  json refused = orders_scenario();
  refused["errors"] = json::parse(R"([
    {"request": "matching_symbols", "code": 321, "message": "Error validating request"}
  ])");
  RunningGateway refused_gateway(refused);
  BrokerConnection refused_connection = connect_to(refused_gateway);
  auto failed = refused_connection.broker->search_symbols("AAPL");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(),
            "Symbol search failed: TWS error 321: Error validating request");
}

// Placing and cancelling from two threads while the order stream turns the
// answers into events, then a disconnect while all of them are busy. Run
// under ThreadSanitizer by scripts/tsan-check.sh.
TEST(IbkrOrdersTest, PlaceAndCancelRaceTheOrderStreamUntilDisconnect) {
  StderrCapture capture;
  json scenario = orders_scenario();
  scenario["pnl"] = json::array();
  // 50 updates set 5 ms apart take about 250 ms, so the P&L stream stays busy through much of the
  // 300 ms in which this thread collects events.
  for (int i = 0; i < 50; ++i) {
    scenario["pnl"].push_back(
        {{"account", "DU111"}, {"daily", i}, {"unrealized", i}, {"realized", i}});
  }
  scenario["pnl_interval_ms"] = 5;
  Started started = connect_and_start(scenario, fast_settings(1));
  ASSERT_TRUE(started.stream);
  std::shared_ptr<Broker> broker = started.connection->broker;

  std::atomic<bool> stop{false};
  // Both worker threads count here, so it has to be atomic; the value is checked once, after they
  // are joined.
  std::atomic<int> unexpected{0};
  const auto expect_known_outcome = [&unexpected](const Result<std::string>& result,
                                                  std::string_view success) {
    // A call may succeed, meet the disconnect, or be refused, as when a cancel names an order that
    // is already filled or not yet placed. Anything else counts as unexpected.
    const bool known = result ? result->rfind(success, 0) == 0
                              : result.error().message() == "IBKR client disconnected" ||
                                    result.error().message().rfind("Failed to ", 0) == 0;
    if (!known) {
      ++unexpected;
    }
  };
  std::thread placing([&] {
    while (!stop) {
      expect_known_outcome(broker->place_order("AAPL", "BUY", "MARKET", 1, std::nullopt, "DAY",
                                               std::nullopt, std::nullopt),
                           "Order ");
      expect_known_outcome(
          broker->place_order("MSFT", "SELL", "LIMIT", 1, 500.0, "GTC", std::nullopt, std::nullopt),
          "Order ");
    }
  });
  std::thread cancelling([&] {
    // Walks up from the first id the placing thread gets, without waiting for it, so a cancel can
    // come before, during or after its order's life.
    for (int id = 100; !stop; ++id) {
      expect_known_outcome(broker->cancel_order("", std::to_string(id)), "Order ");
    }
  });
  std::vector<BrokerEvent> seen;
  const auto until = std::chrono::steady_clock::now() + 300ms;
  while (std::chrono::steady_clock::now() < until) {
    if (auto taken = started.stream->events.take_until(until); taken.status == TakeStatus::Value) {
      seen.push_back(std::move(*taken.value));
    }
  }
  // Disconnects while both threads may still be calling; setting `stop` first could let them
  // finish early and leave nothing to race. Each thread leaves its loop the next time it looks at
  // the flag.
  broker->disconnect();
  stop = true;
  placing.join();
  cancelling.join();
  std::vector<BrokerEvent> rest;
  // After a disconnect the stream has to close once the events still queued are taken. Its thread
  // is joined before the capture is read, so that what it writes on the way out is included.
  EXPECT_TRUE(drain_until_closed(started.stream->events, rest));
  started.stream->thread.join();
  EXPECT_EQ(unexpected, 0);
  EXPECT_FALSE(seen.empty());
  const std::string err = capture.finish();
  for (const char* line :
       {"[ibkr] order stream thread exited\n", "[ibkr] P&L stream thread exited\n",
        "[ibkr] position polling thread exited\n"}) {
    EXPECT_NE(err.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace quorvane::ibkr::testing
