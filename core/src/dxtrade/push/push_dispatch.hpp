#pragma once

#include <vector>

#include "dxtrade/push/push_message.hpp"
#include "state/broker_event.hpp"
#include "state/broker_state.hpp"

namespace quorvane {

// The state events one push message stands for, in order: one event per
// message, but one PriceUpdate per quote and one ShortLocateUpdate per locate
// order. Unhandled gives none (and a "[ws]" line while the switch is on).
std::vector<BrokerEvent> push_message_events(PushMessage message);

// Applies the events of one message to the state, in order.
void apply_push_message(BrokerState& state, PushMessage message);

}  // namespace quorvane
