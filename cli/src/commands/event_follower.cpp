#include "commands/event_follower.hpp"

#include <algorithm>

#include "terminal/interrupt_signals.hpp"

namespace quorvane {

namespace {

// How soon a caught interrupt ends a follow.
constexpr std::chrono::milliseconds kInterruptCheck{50};

}  // namespace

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
    if (caught_interrupt() != 0) {
      return Outcome::Interrupted;
    }
    // A signal cannot wake the channel's wait, so it waits in short slices.
    auto taken = stream_.events.take_until(std::min(deadline, Clock::now() + kInterruptCheck));
    if (taken.status == TakeStatus::Closed) {
      return Outcome::Closed;
    }
    if (taken.status != TakeStatus::Value) {
      if (Clock::now() >= deadline) {
        return Outcome::TimedOut;
      }
      continue;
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
