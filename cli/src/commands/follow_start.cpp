/*
 * Turns a failed result into a message on the output and an empty optional, so a caller only has
 * to test what it gets and must not report the failure again.
 */
#include "commands/follow_start.hpp"

#include <fmt/format.h>

namespace quorvane {

std::optional<CommandWaits> command_waits_or_report(RunOutput& output) {
  auto waits = command_waits_from_environment();
  if (!waits) {
    output.fail(waits.error().display());
    return std::nullopt;
  }
  return *waits;
}

std::optional<EventFollower> start_following(BrokerConnection& connection, RunOutput& output) {
  auto follower = EventFollower::start(connection);
  if (!follower) {
    output.fail(fmt::format("Failed to start WS stream: {}", follower.error().display()));
    return std::nullopt;
  }
  return std::move(*follower);
}

}  // namespace quorvane
