#pragma once

// The connector against the sandbox's TWS API gateway, run in the test
// process on a free loopback port, with every delay shortened.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "broker/broker_connection.hpp"
#include "config/config.hpp"
#include "gateway_fixture.hpp"
#include "ibkr/ibkr_settings.hpp"

namespace quorvane::ibkr::testing {

using sandbox::tws::testing::RunningGateway;

// Two accounts, a paper one ("DU111", current) and a live one ("U222"), with
// positions, summary values, ledger values, two open orders and one P&L update.
nlohmann::json base_scenario();

// Connector timing short enough for tests; the first position poll is
// `poll_steps` * 20 ms away.
IbkrSettings fast_settings(int poll_steps = 50);

Config config_for(const RunningGateway& gateway, int client_id = 500);

// Request names the gateway logged for one connection (counted from 1 per
// gateway), in arrival order.
std::vector<std::string> requests_of(const RunningGateway& gateway, int connection);

// The fields of every `request` logged so far, waiting up to 5 s for at least
// `count` of them: placements are sent without waiting for the gateway.
std::vector<nlohmann::json> logged(const RunningGateway& gateway, const std::string& request,
                                   std::size_t count = 0);

// A connection to `gateway` with fast settings; throws when it fails.
BrokerConnection connect_to(const RunningGateway& gateway);

// What the code under test writes to stderr between start and finish; its
// threads write there too.
class StderrCapture {
 public:
  StderrCapture() { ::testing::internal::CaptureStderr(); }
  ~StderrCapture() {
    if (!finished_) {
      ::testing::internal::GetCapturedStderr();
    }
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  std::string finish() {
    finished_ = true;
    return ::testing::internal::GetCapturedStderr();
  }

 private:
  bool finished_ = false;
};

// Events taken until every sender is gone or `limit` passed; false in the
// second case.
bool drain_until_closed(ChannelReceiver<BrokerEvent>& events, std::vector<BrokerEvent>& taken,
                        std::chrono::milliseconds limit = std::chrono::seconds(10));

// The first event of kind E that arrives within `limit`; null otherwise.
template <typename E>
std::optional<E> next_event(ChannelReceiver<BrokerEvent>& events,
                            std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    Taken<BrokerEvent> taken = events.take_until(deadline);
    if (taken.status != TakeStatus::Value) {
      return std::nullopt;
    }
    if (auto* event = std::get_if<E>(&*taken.value)) {
      return std::move(*event);
    }
  }
}

// Disconnects and waits until every stream thread has let go of the channel,
// so that no thread outlives its test; returns the events taken on the way.
std::vector<BrokerEvent> stop_threads(BrokerConnection& connection, EventStream& stream);

// A gateway with `scenario`, a connection to it and its started event stream;
// a failure on the way is a test failure and leaves the rest empty.
struct Started {
  std::unique_ptr<RunningGateway> gateway;
  std::optional<BrokerConnection> connection;
  std::optional<EventStream> stream;
};
Started connect_and_start(const nlohmann::json& scenario, const IbkrSettings& settings);

}  // namespace quorvane::ibkr::testing
