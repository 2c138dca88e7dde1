#pragma once

#include <chrono>

#include "broker/result.hpp"
#include "dxtrade/push/push_connection.hpp"

namespace quorvane {

// The waits of the DXtrade connect; the defaults are the platform client's.
struct DxTradeSettings {
  PushSettings push;
  // After the account switch, before the push stream may be reopened.
  std::chrono::milliseconds switch_wait{2000};
};

// Names the variable that scales every protocol wait of the DXtrade
// connector (a positive number; 0.01 turns 12 s into 120 ms). Meant for
// tests and benchmarks against the local sandbox.
inline constexpr const char* kDelayScaleVariable = "QUORVANE_DXTRADE_DELAY_SCALE";

// The defaults, scaled by QUORVANE_DXTRADE_DELAY_SCALE when it is set.
Result<DxTradeSettings> dxtrade_settings_from_environment();

// The defaults with every protocol wait multiplied by the factor.
DxTradeSettings scaled_dxtrade_settings(double factor);

}  // namespace quorvane
