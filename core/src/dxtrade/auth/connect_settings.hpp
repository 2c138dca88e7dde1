#pragma once

#include <chrono>

#include "broker/result.hpp"
#include "dxtrade/push/push_connection.hpp"
#include "net/http_client.hpp"

namespace quorvane {

// The waits of the DXtrade connect; the defaults are the platform client's.
struct DxTradeSettings {
  PushSettings push;
  // After the account switch, before the push stream may be reopened.
  std::chrono::milliseconds switch_wait{2000};
  // Bounds of every REST exchange of the session; not scaled with the
  // protocol waits.
  HttpSettings http;
};

// Names the variable that scales every protocol wait of the DXtrade
// connector, and the history probe's listening time (a positive number; 0.01
// turns 12 s into 120 ms). Meant for tests and benchmarks against the local
// sandbox.
inline constexpr const char* kDelayScaleVariable = "QUORVANE_DXTRADE_DELAY_SCALE";

// The factor that QUORVANE_DXTRADE_DELAY_SCALE names, 1 when it is unset or
// empty; a Config error when it is not a number above 0 and at most 1.
Result<double> delay_scale_from_environment();

// The defaults, scaled by QUORVANE_DXTRADE_DELAY_SCALE when it is set.
Result<DxTradeSettings> dxtrade_settings_from_environment();

// A wait multiplied by the factor, at least one millisecond.
std::chrono::milliseconds scaled_wait(std::chrono::milliseconds wait, double factor);

// The defaults with every protocol wait multiplied by the factor.
DxTradeSettings scaled_dxtrade_settings(double factor);

}  // namespace quorvane
