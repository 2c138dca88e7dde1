/*
 * Reads one scale factor from the environment and applies it to the three TWS client waits; poll
 * and idle times keep their defaults, and an unreadable factor is an error.
 */
#include "ibkr/ibkr_settings.hpp"

#include "config/environment_scale.hpp"

namespace quorvane::ibkr {

Result<IbkrSettings> ibkr_settings_from_environment() {
  auto factor = scale_from_environment(kTimeoutScaleVariable);
  if (!factor) {
    return std::move(factor).error();
  }
  IbkrSettings settings;
  tws::Settings& client = settings.client;
  for (std::chrono::milliseconds* bound :
       {&client.connect_timeout, &client.handshake_timeout, &client.answer_timeout}) {
    *bound = scaled_wait(*bound, *factor);
  }
  return settings;
}

}  // namespace quorvane::ibkr
