#pragma once

#include <chrono>
#include <functional>

#include "broker/broker_connection.hpp"
#include "broker/result.hpp"
#include "orders/follow_events.hpp"

namespace quorvane {

// Follows the connection's event stream once a command has acted: every
// event is applied to the connection's state, and the command looks at each
// one, with the state it produced, until it has seen what it waits for.
class EventFollower {
 public:
  using Clock = std::chrono::steady_clock;
  // Interrupted: an InterruptCatch noted a signal (it ends a follow within
  // a twentieth of a second).
  enum class Outcome { Done, TimedOut, Closed, Interrupted };
  // Sees each event after it was applied; true ends the follow.
  using Watcher = std::function<bool(const BrokerEvent& event, const BrokerState& state)>;

  // Runs the connection's start action, which a connection has once.
  static Result<EventFollower> start(BrokerConnection& connection);
  // Follows a stream that another reader hands on, applying it to `state`.
  static EventFollower over(BrokerState& state, EventStream stream) {
    return EventFollower(state, std::move(stream));
  }

  // Applies events until `watcher` says done, the deadline passes, the
  // stream ends or an interrupt is caught.
  Outcome follow_until(Clock::time_point deadline, const Watcher& watcher);
  // This follower as the shared order path follows events; it lives no
  // longer than the follower.
  FollowEvents follow_events() {
    return [this](Clock::time_point deadline, const EventWatcher& watcher) {
      follow_until(deadline, watcher);
    };
  }

 private:
  EventFollower(BrokerState& state, EventStream stream)
      : state_(&state), stream_(std::move(stream)) {}

  BrokerState* state_;
  EventStream stream_;
};

}  // namespace quorvane
