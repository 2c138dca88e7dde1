#pragma once

#include <chrono>

#include "broker/result.hpp"
#include "config/environment_scale.hpp"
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

// The defaults, the protocol waits scaled by QUORVANE_DXTRADE_DELAY_SCALE and
// the bounds on a silent platform by QUORVANE_TIMEOUT_SCALE, when they are set.
Result<DxTradeSettings> dxtrade_settings_from_environment();

// The defaults with every protocol wait multiplied by the factor.
DxTradeSettings scaled_dxtrade_settings(double factor);

// The settings with the HTTP bounds and the push socket's step bound
// multiplied by the factor; the stall bound stays at least one second
// (libcurl counts it in whole seconds).
DxTradeSettings with_scaled_bounds(DxTradeSettings settings, double factor);

}  // namespace quorvane
