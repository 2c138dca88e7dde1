/*
 * Provides the scenario, settings and config with which the tests run a broker against a local
 * gateway, and the helpers that observe both sides. A scenario starts a gateway, whose port goes
 * into the config, and connecting with that yields the broker and then its event stream. What the
 * broker sent is read from the gateway's log; what it reported is drained from the event channel.
 * Shutting down follows a fixed order: disconnect, drain, join.
 */
#include "connector_harness.hpp"

#include <fmt/format.h>

#include <stdexcept>
#include <thread>

#include "ibkr/ibkr_broker.hpp"

namespace quorvane::ibkr::testing {

// Parsed afresh on each call, so a test can overwrite keys in its own copy. The data covers edge
// cases that expected values elsewhere rely on: a closed position, a short one, the same contract
// in two accounts, and an order whose status precedes it.
nlohmann::json base_scenario() {
  return nlohmann::json::parse(R"json({
    "server_version": 193,
    "next_valid_id": 100,
    "accounts": ["DU111", "U222"],
    "positions": [
      {"account": "DU111", "con_id": 265598, "symbol": "AAPL", "position": 100, "average_cost": 172.5},
      {"account": "U222", "con_id": 265598, "symbol": "AAPL", "position": 5, "average_cost": 150},
      {"account": "DU111", "con_id": 4001, "symbol": "GONE", "position": 0, "average_cost": 10},
      {"account": "DU111", "con_id": 4002, "symbol": "SHRT", "position": -100, "average_cost": 12.5}
    ],
    "account_summary": [
      {"account": "DU111", "tag": "AccountType", "value": "INDIVIDUAL", "currency": ""},
      {"account": "DU111", "tag": "NetLiquidation", "value": "125000.50", "currency": "USD"},
      {"account": "DU111", "tag": "EquityWithLoanValue", "value": "124500", "currency": "USD"},
      {"account": "U222", "tag": "TotalCashValue", "value": "999", "currency": "USD"}
    ],
    "ledger": [
      {"account": "DU111", "tag": "UnrealizedPnL", "value": "300.00", "currency": "USD"},
      {"account": "DU111", "tag": "RealizedPnL", "value": "7.00", "currency": "USD"}
    ],
    "open_orders": [
      {"order_id": 7, "account": "DU111", "con_id": 265598, "symbol": "AAPL", "action": "BUY",
       "quantity": 10, "order_type": "LMT", "limit_price": 165.0, "tif": "DAY",
       "status": "Submitted"},
      {"order_id": 8, "account": "DU111", "con_id": 272093, "symbol": "MSFT", "action": "SELL",
       "quantity": 5, "order_type": "MKT", "tif": "GTC", "status": "PreSubmitted",
       "filled": 2, "average_fill_price": 0, "status_first": true}
    ],
    "pnl": [{"account": "DU111", "daily": 12.5, "unrealized": 310, "realized": 42}]
  })json");
}

// The five-second timeouts are upper bounds that a healthy run does not reach. Tests that provoke
// a timeout should lower the one concerned.
IbkrSettings fast_settings(int poll_steps) {
  IbkrSettings settings;
  settings.client.connect_timeout = std::chrono::seconds(5);
  settings.client.handshake_timeout = std::chrono::seconds(5);
  settings.client.answer_timeout = std::chrono::seconds(5);
  settings.poll_step = std::chrono::milliseconds(20);
  settings.poll_steps = poll_steps;
  settings.order_stream_idle = std::chrono::milliseconds(5);
  return settings;
}

Config config_for(const RunningGateway& gateway, int client_id) {
  Config config;
  config.broker.broker_type = BrokerType::Ibkr;
  config.broker.gateway_address = fmt::format("127.0.0.1:{}", gateway.port());
  config.broker.client_id = client_id;
  return config;
}

std::vector<std::string> requests_of(const RunningGateway& gateway, int connection) {
  std::vector<std::string> names;
  for (const nlohmann::json& entry : gateway.logged_requests()) {
    if (entry.at("connection") == connection) {
      names.push_back(entry.at("request").get<std::string>());
    }
  }
  return names;
}

// Requests may reach the log after the broker call has returned, so this polls until enough
// entries exist or five seconds pass. It may return fewer or more than asked for; callers must
// check the size.
std::vector<nlohmann::json> logged(const RunningGateway& gateway, const std::string& request,
                                   std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (true) {
    // Rebuilt on every pass, because the log is read from its start each time and entries would
    // otherwise be counted twice.
    std::vector<nlohmann::json> fields;
    for (const nlohmann::json& entry : gateway.logged_requests()) {
      if (entry.at("request") == request) {
        fields.push_back(entry.at("fields"));
      }
    }
    if (fields.size() >= count || std::chrono::steady_clock::now() > deadline) {
      return fields;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Throws on failure, so callers get a connection without having to unwrap a result.
BrokerConnection connect_to(const RunningGateway& gateway) {
  auto connection = connect(config_for(gateway), fast_settings());
  if (!connection) {
    throw std::runtime_error(connection.error().display());
  }
  return std::move(connection).value();
}

bool drain_until_closed(ChannelReceiver<BrokerEvent>& events, std::vector<BrokerEvent>& taken,
                        std::chrono::milliseconds limit) {
  // One deadline covers the whole drain, so a steady flow of events cannot extend it. On false,
  // the events taken so far are still in the output vector.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    Taken<BrokerEvent> next = events.take_until(deadline);
    if (next.status == TakeStatus::Closed) {
      return true;
    }
    if (next.status != TakeStatus::Value) {
      return false;
    }
    taken.push_back(std::move(*next.value));
  }
}

std::vector<BrokerEvent> stop_threads(BrokerConnection& connection, EventStream& stream) {
  // Disconnecting comes first because the drain waits for the channel to close and the join for
  // the thread to end.
  connection.broker->disconnect();
  std::vector<BrokerEvent> rest;
  EXPECT_TRUE(drain_until_closed(stream.events, rest));
  stream.thread.join();
  return rest;
}

// On failure the test is marked as failed but not stopped, and the later members stay unset.
// Callers must check connection and stream before using them.
Started connect_and_start(const nlohmann::json& scenario, const IbkrSettings& settings) {
  Started started;
  started.gateway = std::make_unique<RunningGateway>(scenario);
  auto connection = connect(config_for(*started.gateway), settings);
  if (!connection) {
    ADD_FAILURE() << connection.error().display();
    return started;
  }
  started.connection = std::move(connection).value();
  auto stream = started.connection->start_event_stream();
  if (!stream) {
    ADD_FAILURE() << stream.error().display();
    return started;
  }
  started.stream = std::move(stream).value();
  return started;
}

}  // namespace quorvane::ibkr::testing
