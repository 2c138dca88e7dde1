/*
 * Scales the default look-up waits by one factor taken from the environment; when the factor
 * cannot be had, its error is returned instead.
 */
#include "commands/command_waits.hpp"

#include "dxtrade/auth/connect_settings.hpp"

namespace quorvane {

Result<CommandWaits> command_waits_from_environment() {
  auto factor = delay_scale_from_environment();
  if (!factor) {
    return std::move(factor).error();
  }
  CommandWaits waits;
  for (std::chrono::milliseconds* wait :
       {&waits.quote_window, &waits.history_window, &waits.locate_window}) {
    *wait = scaled_wait(*wait, *factor);
  }
  return waits;
}

}  // namespace quorvane
