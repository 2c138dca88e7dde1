/*
 * Builds the settings of a connect by multiplying the defaults with two factors from the
 * environment: one for the protocol waits, one for the bounds on HTTP exchanges and on the push
 * socket. Both factors are read and checked before anything is scaled, so a bad value gives an
 * error and no partly scaled set.
 */
#include "dxtrade/auth/connect_settings.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace quorvane {

DxTradeSettings scaled_dxtrade_settings(double factor) {
  DxTradeSettings settings;
  settings.push.collection_window = scaled_wait(settings.push.collection_window, factor);
  settings.push.after_accounts = scaled_wait(settings.push.after_accounts, factor);
  settings.push.collection_read_timeout =
      scaled_wait(settings.push.collection_read_timeout, factor);
  settings.push.reader_read_timeout = scaled_wait(settings.push.reader_read_timeout, factor);
  settings.switch_wait = scaled_wait(settings.switch_wait, factor);
  return settings;
}

DxTradeSettings with_scaled_bounds(DxTradeSettings settings, double factor) {
  settings.http.connect_timeout = scaled_wait(settings.http.connect_timeout, factor);
  // Rounded to whole seconds, then raised to 1: a bound of 30 s at a factor of 0.01 gives 0.3,
  // rounds to 0 and ends as 1.
  settings.http.stall_timeout = std::max(
      std::chrono::seconds(1),
      std::chrono::seconds(
          std::llround(static_cast<double>(settings.http.stall_timeout.count()) * factor)));
  settings.push.socket_io_timeout = scaled_wait(settings.push.socket_io_timeout, factor);
  return settings;
}

Result<double> delay_scale_from_environment() {
  return scale_from_environment(kDelayScaleVariable);
}

Result<DxTradeSettings> dxtrade_settings_from_environment() {
  auto factor = delay_scale_from_environment();
  if (!factor) {
    return std::move(factor).error();
  }
  auto bound_factor = scale_from_environment(kTimeoutScaleVariable);
  if (!bound_factor) {
    return std::move(bound_factor).error();
  }
  // The two scalings touch different fields, so no wait is multiplied twice.
  return with_scaled_bounds(scaled_dxtrade_settings(*factor), *bound_factor);
}

}  // namespace quorvane
