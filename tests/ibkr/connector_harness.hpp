#pragma once

// The connector against the sandbox's TWS API gateway, run in the test
// process on a free loopback port, with every delay shortened.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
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

}  // namespace quorvane::ibkr::testing
