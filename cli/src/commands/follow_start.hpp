#pragma once

#include <optional>

#include "commands/command_waits.hpp"
#include "commands/event_follower.hpp"
#include "output/run_output.hpp"

namespace quorvane {

// The two steps every look-up that follows the push stream starts with; on
// failure each has reported it through the output and the command ends with
// status 1.

// The command waits from the environment.
std::optional<CommandWaits> command_waits_or_report(RunOutput& output);

// The connection's event stream, started: "Failed to start WS stream: {}".
std::optional<EventFollower> start_following(BrokerConnection& connection, RunOutput& output);

}  // namespace quorvane
