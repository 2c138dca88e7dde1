#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <ostream>

#include "broker/event_channel.hpp"
#include "state/broker_event.hpp"

namespace quorvane {

// Takes the events that are already waiting, without blocking, and stops at
// the first moment none is: each Orders event is counted on err as
// "[pre-POST ws] got {n} orders", every other event is dropped.
void drain_waiting_events(ChannelReceiver<BrokerEvent>& events, std::ostream& err);

// Listens for the window (monotonic clock), or until the channel closes,
// and hands every Orders event to `take`; Idle events are ignored and other
// kinds named on err. Returns the number of orders taken.
std::size_t listen_for_orders(ChannelReceiver<BrokerEvent>& events,
                              std::chrono::milliseconds window, std::ostream& err,
                              const std::function<void(const event::Orders&)>& take);

// Listens so and dumps every Orders event on out as a header line and one
// pretty JSON document per order. Ends with the summary line on out.
void report_pushed_orders(ChannelReceiver<BrokerEvent>& events, std::chrono::milliseconds window,
                          std::ostream& out, std::ostream& err);

}  // namespace quorvane
