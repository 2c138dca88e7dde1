#pragma once

#include <chrono>

#include "broker/result.hpp"
#include "tws/client.hpp"

namespace quorvane::ibkr {

// Timing of the connector; the defaults are the production values, tests
// shorten them.
struct IbkrSettings {
  tws::Settings client;
  // The position poll runs every poll_steps * poll_step; shutdown is noticed
  // within one step.
  std::chrono::milliseconds poll_step{1000};
  int poll_steps = 10;
  // Pause of the order-stream thread when nothing is waiting.
  std::chrono::milliseconds order_stream_idle{100};
};

// The defaults with the TWS connect, handshake and answer bounds scaled by
// QUORVANE_TIMEOUT_SCALE when it is set.
Result<IbkrSettings> ibkr_settings_from_environment();

}  // namespace quorvane::ibkr
