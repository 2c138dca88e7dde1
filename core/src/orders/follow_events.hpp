#pragma once

#include <chrono>
#include <functional>

#include "state/broker_event.hpp"
#include "state/broker_state.hpp"

namespace quorvane {

// Applies the connection's events to its state and shows each, with the
// state it made, to the watcher until the watcher says done or the deadline
// passes; the front end's event follower.
using EventWatcher = std::function<bool(const BrokerEvent& event, const BrokerState& state)>;
using FollowEvents = std::function<void(std::chrono::steady_clock::time_point deadline,
                                        const EventWatcher& watcher)>;

}  // namespace quorvane
