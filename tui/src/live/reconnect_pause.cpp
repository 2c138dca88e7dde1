/*
 * Works out the wait before a reconnect try by doubling the base once per failed try and cutting
 * it at the cap.
 */
#include "live/reconnect_pause.hpp"

#include <algorithm>

#include "config/environment_scale.hpp"

namespace quorvane::tui {

ReconnectPauses ReconnectPauses::scaled(double factor) {
  const ReconnectPauses full;
  return {scaled_wait(full.base, factor), scaled_wait(full.cap, factor)};
}

std::chrono::milliseconds ReconnectPauses::before_try(int failed_tries) const {
  std::chrono::milliseconds pause = base;
  // With the defaults, five failures double 1000 to 32000 and return 30000; stopping at the cap
  // also keeps many failures from overflowing.
  for (int i = 0; i < failed_tries && pause < cap; ++i) {
    pause *= 2;
  }
  return std::min(pause, cap);
}

}  // namespace quorvane::tui
