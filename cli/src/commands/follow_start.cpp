/*
 * Wraps two set-up steps that can fail, so that a failure is printed to err here and comes back as
 * an empty optional; the caller only has to stop.
 */
#include "commands/follow_start.hpp"

#include <fmt/format.h>

namespace quorvane {

std::optional<CommandWaits> command_waits_or_report(std::ostream& err) {
  auto waits = command_waits_from_environment();
  if (!waits) {
    err << waits.error().display() << '\n';
    return std::nullopt;
  }
  return *waits;
}

std::optional<EventFollower> start_following(BrokerConnection& connection, std::ostream& err) {
  auto follower = EventFollower::start(connection);
  if (!follower) {
    err << fmt::format("Failed to start WS stream: {}\n", follower.error().display());
    return std::nullopt;
  }
  return std::move(*follower);
}

}  // namespace quorvane
