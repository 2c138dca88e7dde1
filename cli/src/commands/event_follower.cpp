/*
 * Starts a connection's event stream and drives it from the calling code: each event taken is
 * applied to the connection's own state, then shown to the watcher. The follower keeps a pointer
 * to that state, so the connection must outlive it.
 */
#include "commands/event_follower.hpp"

namespace quorvane {

Result<EventFollower> EventFollower::start(BrokerConnection& connection) {
  if (connection.start_event_stream.empty()) {
    return BrokerError::config("The event stream has already been started");
  }
  auto stream = connection.start_event_stream();
  if (!stream) {
    return std::move(stream).error();
  }
  return EventFollower(connection.state, std::move(*stream));
}

EventFollower::Outcome EventFollower::follow_until(Clock::time_point deadline,
                                                   const Watcher& watcher) {
  for (;;) {
    auto taken = stream_.events.take_until(deadline);
    if (taken.status == TakeStatus::Closed) {
      return Outcome::Closed;
    }
    // Whatever is neither a value nor a close counts as the deadline passing.
    if (taken.status != TakeStatus::Value) {
      return Outcome::TimedOut;
    }
    // The watcher sees the event after the state took it in; a copy, since
    // applying consumes it.
    const BrokerEvent event = *taken.value;
    apply_event(*state_, std::move(*taken.value));
    if (watcher(event, *state_)) {
      return Outcome::Done;
    }
  }
}

}  // namespace quorvane
