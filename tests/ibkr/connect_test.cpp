// connect, the snapshot it builds and the operations that need no request,
// against the sandbox's TWS API gateway over a loopback socket.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "connector_harness.hpp"
#include "ibkr/ibkr_broker.hpp"

namespace quorvane::ibkr::testing {
namespace {

// Reduces a result to its error, or nullopt on success. Results of different value types thus come
// down to one type, which lets the case tables below compare them all with a single expected
// column.
template <typename T>
std::optional<BrokerError> error_of(const Result<T>& result) {
  if (result) {
    return std::nullopt;
  }
  return result.error();
}

// The client id each connection of the gateway started its API session with.
std::vector<int> started_client_ids(const RunningGateway& gateway) {
  std::vector<int> ids;
  for (const nlohmann::json& entry : gateway.logged_requests()) {
    if (entry.at("request") == "start_api") {
      // The client id travels as text in the third field of the start request. A missing field or
      // a non-number throws here and fails the test. Ids come back in the order the gateway logged
      // them.
      ids.push_back(std::stoi(entry.at("fields").at(2).get<std::string>()));
    }
  }
  return ids;
}

// The counter behind the ids belongs to the process, not to a gateway or a connection. All three
// configs ask for 40, yet if the first connect takes 40, the second takes 41 and the third 42,
// although the third goes to another gateway and fails. A failed connect therefore uses up an id
// too.
TEST(IbkrConnectTest, EachConnectOfTheProcessTakesTheNextClientId) {
  RunningGateway gateway(base_scenario());
  auto refusing_scenario = base_scenario();
  refusing_scenario["faults"] = {{"refuse", true}};
  RunningGateway refusing(refusing_scenario);

  StderrCapture capture;
  // Both stay connected at once, which the gateway allows only for distinct ids.
  auto first = connect(config_for(gateway, 40), fast_settings());
  auto second = connect(config_for(gateway, 40), fast_settings());
  auto third = connect(config_for(refusing, 40), fast_settings());
  const std::string err = capture.finish();

  ASSERT_TRUE(first) << first.error().display();
  ASSERT_TRUE(second) << second.error().display();
  const std::vector<int> ids = started_client_ids(gateway);
  ASSERT_EQ(ids.size(), 2u);
  // Just a lower bound, because earlier connects in the same process may already have moved the
  // counter past 40. The later checks are relative to this first id.
  EXPECT_GE(ids[0], 40);
  EXPECT_EQ(ids[1], ids[0] + 1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(err.find(fmt::format("[ibkr] connecting to 127.0.0.1:{} with client_id={}\n",
                                   gateway.port(), ids[i])),
              std::string::npos)
        << err;
  }
  ASSERT_FALSE(third);
  EXPECT_EQ(third.error().kind(), BrokerError::Kind::Config);
  // The refused connection is checked through its error text, which names the id it took: two
  // above the first. The reason after the colon is left open, since it depends on how the
  // connection failed.
  EXPECT_TRUE(third.error().message().starts_with(fmt::format(
      "Failed to connect to TWS/Gateway at 127.0.0.1:{} (client_id={}): ", refusing.port(),
      ids[0] + 2)))
      << third.error().message();
}

// Follows the base scenario from the gateway's answers into the connection's state, then checks
// that a later fetch gives the same positions and that switching accounts changes which ones are
// returned.
TEST(IbkrConnectTest, SnapshotHoldsTheChosenAccountsPositionsOrdersAndMetrics) {
  RunningGateway gateway(base_scenario());
  auto connection = connect(config_for(gateway), fast_settings());
  ASSERT_TRUE(connection) << connection.error().display();

  Position long_position;
  long_position.uid = "DU111-265598";
  long_position.accountId = "DU111";
  long_position.positionKey = PositionKey{"265598", "AAPL"};
  long_position.quantity = 100;
  long_position.cost = 17250;
  long_position.costBasis = 172.5;
  long_position.symbol = "AAPL";
  Position short_position;
  short_position.uid = "DU111-4002";
  short_position.accountId = "DU111";
  short_position.positionKey = PositionKey{"4002", "SHRT"};
  short_position.quantity = -100;
  // Cost stays positive for a short position: 100 shares at 12.5 give 1250, while the quantity
  // keeps its minus sign.
  short_position.cost = 1250;
  short_position.costBasis = 12.5;
  short_position.symbol = "SHRT";
  // The closed GONE position and U222's AAPL are left out.
  const std::vector<Position> expected{long_position, short_position};
  EXPECT_EQ(connection->state.positions, expected);

  const auto& orders = connection->state.orders;
  ASSERT_EQ(orders.size(), 2u);
  // Order 7's status arrives after its open order, so it is built without it.
  EXPECT_EQ(orders[0].orderId, "7");
  EXPECT_EQ(orders[0].status, "WORKING");
  EXPECT_EQ(orders[0].filledQuantity, std::nullopt);
  // Order 8's status came first: its fill figures are used, an average of 0 is not.
  EXPECT_EQ(orders[1].orderId, "8");
  EXPECT_EQ(orders[1].status, "PENDING");
  EXPECT_EQ(orders[1].filledQuantity, 2);
  EXPECT_EQ(orders[1].remainingQuantity, 3);
  EXPECT_EQ(orders[1].averagePrice, std::nullopt);

  AccountMetrics metrics;
  metrics.netLiquidation = 125000.5;
  metrics.equity = 124500;
  // Open and day-closed profit come from the ledger rows (300 and 7). The scenario's separate pnl
  // entry holds 310 and 42, so a snapshot that read it instead would fail here. The cash value of
  // U222 must not show up either.
  metrics.openPl = 300;
  metrics.dayClosedPl = 7;
  EXPECT_EQ(connection->state.metrics, metrics);

  Broker& broker = *connection->broker;
  auto fetched = broker.fetch_positions();
  ASSERT_TRUE(fetched);
  EXPECT_EQ(*fetched, expected);
  // The gateway sends positions of both accounts, so the fetch has to filter by the account now
  // selected. After the switch the five AAPL shares of U222 remain and nothing of DU111.
  ASSERT_TRUE(broker.switch_account("U222"));
  fetched = broker.fetch_positions();
  ASSERT_TRUE(fetched);
  ASSERT_EQ(fetched->size(), 1u);
  EXPECT_EQ((*fetched)[0].uid, "U222-265598");
  EXPECT_EQ((*fetched)[0].quantity, 5);
}

// Separates three outcomes. With no row for the chosen account the metrics stay unset; with rows
// whose tags are all outside the table they are set but empty; otherwise each readable value fills
// its field. Ledger rows of another account do not count as an answer either.
TEST(IbkrConnectTest, SummaryValuesBecomeMetricsOnlyForTheAccountAndTheTagTable) {
  AccountMetrics only_numbers;
  // Expected from the last case: "1.5e3" reads as 1500, "+250" as 250 and "-inf" as negative
  // infinity. The leading space in " 100", the comma in "12,5" and the word "n/a" make those
  // values unreadable, so their fields stay unset. Of the three UnrealizedPnL rows, 300, 200 and
  // 310, the last one stands whatever its currency.
  only_numbers.netLiquidation = 1500;
  only_numbers.cashWithoutLoan = 250;
  only_numbers.availableFunds = -std::numeric_limits<double>::infinity();
  only_numbers.openPl = 310;
  const struct {
    const char* name;
    const char* summary;
    const char* ledger;
    std::optional<AccountMetrics> metrics;
  } cases[] = {
      {"only other accounts",
       R"([{"account": "U222", "tag": "NetLiquidation", "value": "5000", "currency": "USD"},
           {"account": "U222", "tag": "AvailableFunds", "value": "1", "currency": "USD"}])",
       R"([{"account": "U222", "tag": "UnrealizedPnL", "value": "3", "currency": "USD"}])",
       std::nullopt},
      {"only tags outside the table",
       R"([{"account": "DU111", "tag": "SettledCash", "value": "100", "currency": "USD"},
           {"account": "DU111", "tag": "Cushion", "value": "0.5", "currency": ""},
           {"account": "DU111", "tag": "AccountType", "value": "INDIVIDUAL", "currency": ""}])",
       "[]", AccountMetrics{}},
      {"words and spaces skipped, notations read, last ledger value wins",
       R"([{"account": "DU111", "tag": "AccountType", "value": "INDIVIDUAL", "currency": ""},
           {"account": "DU111", "tag": "NetLiquidation", "value": "1.5e3", "currency": "USD"},
           {"account": "DU111", "tag": "TotalCashValue", "value": "+250", "currency": "USD"},
           {"account": "DU111", "tag": "BuyingPower", "value": " 100", "currency": "USD"},
           {"account": "DU111", "tag": "AvailableFunds", "value": "-inf", "currency": "USD"},
           {"account": "DU111", "tag": "InitMarginReq", "value": "12,5", "currency": "USD"}])",
       R"([{"account": "DU111", "tag": "UnrealizedPnL", "value": "300", "currency": "USD"},
           {"account": "DU111", "tag": "UnrealizedPnL", "value": "200", "currency": "EUR"},
           {"account": "DU111", "tag": "UnrealizedPnL", "value": "310", "currency": "BASE"},
           {"account": "DU111", "tag": "RealizedPnL", "value": "n/a", "currency": "BASE"}])",
       only_numbers},
  };
  // Every case gets its own gateway, with just the summary and ledger replaced. Positions and
  // orders stay as in the base scenario.
  for (const auto& c : cases) {
    auto scenario = base_scenario();
    scenario["account_summary"] = nlohmann::json::parse(c.summary);
    scenario["ledger"] = nlohmann::json::parse(c.ledger);
    RunningGateway gateway(scenario);
    auto connection = connect(config_for(gateway), fast_settings());
    ASSERT_TRUE(connection) << c.name << ": " << connection.error().display();
    EXPECT_EQ(connection->state.metrics, c.metrics) << c.name;
    // An applied AccountMetrics event is also cached under its account.
    EXPECT_EQ(connection->state.metrics_cache.count("DU111"), c.metrics ? 1u : 0u) << c.name;
  }
}

// An empty list that the gateway did send counts as received, whereas a request that ran out of
// time leaves the list unknown. Code that reads the state must look at the received flags, because
// an empty vector alone cannot tell the two apart.
TEST(IbkrConnectTest, AnsweredEmptyListsArriveAndUnansweredOnesStayUnknown) {
  auto empty = base_scenario();
  empty["positions"] = nlohmann::json::array();
  empty["open_orders"] = nlohmann::json::array();
  RunningGateway answering(empty);
  auto connection = connect(config_for(answering), fast_settings());
  ASSERT_TRUE(connection) << connection.error().display();
  EXPECT_TRUE(connection->state.positions_received);
  EXPECT_TRUE(connection->state.orders_received);
  EXPECT_TRUE(connection->state.positions.empty());

  auto stalled = base_scenario();
  // This fault still lets the connection be set up, so connect succeeds and the failures show up
  // in the individual requests.
  stalled["faults"] = {{"stop_answering", "requests"}};
  RunningGateway silent(stalled);
  IbkrSettings settings = fast_settings();
  // Each unanswered request waits for its whole timeout, so the five seconds of the fast settings
  // would be spent several times over in this test.
  settings.client.answer_timeout = std::chrono::milliseconds(200);
  StderrCapture err;
  connection = connect(config_for(silent, 501), settings);
  ASSERT_TRUE(connection) << connection.error().display();
  EXPECT_FALSE(connection->state.positions_received);
  EXPECT_FALSE(connection->state.orders_received);
  EXPECT_FALSE(connection->state.metrics);
  // A later fetch reports the missing answer as an error instead of passing off an empty list as
  // the account's real holdings.
  const std::optional<BrokerError> fetched = error_of(connection->broker->fetch_positions());
  ASSERT_TRUE(fetched);
  EXPECT_EQ(fetched->display(), "IO error: positions were not received from the broker");
  const std::optional<BrokerError> listed = error_of(connection->broker->fetch_open_orders());
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->display(), "IO error: orders were not received from the broker");
  EXPECT_NE(err.finish().find("[ibkr] failed to fetch positions: "), std::string::npos);
}

// A second disconnect is harmless and merely logs a different second line. Afterwards the fetches
// fail with a config error, while the operations expected to give nullopt still succeed.
TEST(IbkrConnectTest, DisconnectLeavesOnlyTheOperationsThatNeedNoClient) {
  RunningGateway gateway(base_scenario());
  auto connection = connect(config_for(gateway), fast_settings());
  ASSERT_TRUE(connection) << connection.error().display();
  Broker& broker = *connection->broker;

  // Each call has its own capture, so the exact text, including the number and order of lines, is
  // checked per call.
  StderrCapture first;
  broker.disconnect();
  EXPECT_EQ(first.finish(),
            "[ibkr] disconnect: setting shutdown flag\n"
            "[ibkr] disconnect: client dropped, subscriptions will unblock\n");
  StderrCapture second;
  broker.disconnect();
  EXPECT_EQ(second.finish(),
            "[ibkr] disconnect: setting shutdown flag\n"
            "[ibkr] disconnect: client already gone\n");

  const auto gone = BrokerError::config("IBKR client disconnected");
  const struct {
    const char* operation;
    std::function<std::optional<BrokerError>()> run;
    std::optional<BrokerError> error;
  } cases[] = {
      {"fetch_positions", [&] { return error_of(broker.fetch_positions()); }, gone},
      {"fetch_open_orders", [&] { return error_of(broker.fetch_open_orders()); }, gone},
      {"switch_account", [&] { return error_of(broker.switch_account("U222")); }, std::nullopt},
      {"subscribe_instruments", [&] { return error_of(broker.subscribe_instruments({"AAPL"})); },
       std::nullopt},
      {"request_order_history", [&] { return error_of(broker.request_order_history(0, 1)); },
       std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.run(), c.error) << c.operation;
  }
  EXPECT_EQ(broker.broker_name(), "ibkr");
}

// These operations must return their fixed errors without touching the connection. That is shown
// twice: by the gateway's request log while connected, and by unchanged errors once disconnected.
TEST(IbkrConnectTest, UnsupportedOperationsFailAndSendNothing) {
  RunningGateway gateway(base_scenario());
  auto connection = connect(config_for(gateway), fast_settings());
  ASSERT_TRUE(connection) << connection.error().display();
  Broker& broker = *connection->broker;

  const auto no_locates = BrokerError::http("Short locate not supported");
  const struct {
    const char* operation;
    std::function<Result<void>()> run;
    BrokerError error;
  } cases[] = {
      {"close_position",
       [&]() -> Result<void> {
         // Drops the value type of close_position so that it fits the table's common signature.
         // The return type is spelled out because the two return statements have different types.
         auto closed = broker.close_position("DU111-265598", "AAPL");
         if (!closed) {
           return closed.error();
         }
         return {};
       },
       BrokerError::config("Use close_symbol_position for AAPL instead")},
      {"request_short_locate", [&] { return broker.request_short_locate("AAPL", 100); },
       no_locates},
      {"accept_short_locate", [&] { return broker.accept_short_locate("SL-1"); }, no_locates},
      {"decline_short_locate", [&] { return broker.decline_short_locate("SL-2"); }, no_locates},
  };
  // Position fetches before and after bracket what the operations sent: the
  // gateway logs requests in arrival order.
  ASSERT_TRUE(broker.fetch_positions());
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(c.run()), c.error) << c.operation;
  }
  ASSERT_TRUE(broker.fetch_positions());
  const std::vector<std::string> names = requests_of(gateway, 1);
  // Searching backwards finds the last two position requests. For the log positions,
  // cancel_positions, positions, cancel_positions, these are at indexes 2 and 0. The base of a
  // reverse iterator lies one past its element, so the range runs from index 1 up to but excluding
  // 2. It holds the cancel that ends the first fetch; a request sent by any operation in the table
  // would appear beside it.
  const auto last = std::find(names.rbegin(), names.rend(), "positions");
  const auto before = std::find(std::next(last), names.rend(), "positions");
  ASSERT_NE(before, names.rend());
  EXPECT_EQ(std::vector<std::string>(before.base(), std::prev(last.base())),
            std::vector<std::string>{"cancel_positions"});

  // The same errors are expected without a client, not the "client disconnected" error that the
  // fetches give, so these operations must answer before they look for one.
  broker.disconnect();
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(c.run()), c.error) << c.operation << " after disconnect";
  }
}

}  // namespace
}  // namespace quorvane::ibkr::testing
