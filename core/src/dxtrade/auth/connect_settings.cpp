#include "dxtrade/auth/connect_settings.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace quorvane {

std::chrono::milliseconds scaled_wait(std::chrono::milliseconds wait, double factor) {
  // Never zero: a zero read timeout would turn waiting into spinning.
  return std::max(
      std::chrono::milliseconds(1),
      std::chrono::milliseconds(std::llround(static_cast<double>(wait.count()) * factor)));
}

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

Result<double> delay_scale_from_environment() {
  const char* text = std::getenv(kDelayScaleVariable);
  if (text == nullptr || *text == '\0') {
    return 1.0;
  }
  char* end = nullptr;
  const double factor = std::strtod(text, &end);
  if (*end != '\0' || !std::isfinite(factor) || factor <= 0.0 || factor > 1.0) {
    return BrokerError::config(fmt::format("{} must be a number above 0 and at most 1, got \"{}\"",
                                           kDelayScaleVariable, text));
  }
  return factor;
}

Result<DxTradeSettings> dxtrade_settings_from_environment() {
  auto factor = delay_scale_from_environment();
  if (!factor) {
    return std::move(factor).error();
  }
  return scaled_dxtrade_settings(*factor);
}

}  // namespace quorvane
