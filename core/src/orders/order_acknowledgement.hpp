#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "broker/broker.hpp"
#include "orders/follow_events.hpp"
#include "orders/order_status.hpp"

namespace quorvane {

// What the broker made of a sent order, as far as the program saw it.
enum class OrderOutcome {
  Filled,
  Working,    // accepted, pending or partly filled: it is at the broker
  Cancelled,  // ended at once unfilled (an IOC or FOK order, say)
  Rejected,
  Unknown,  // no word in time: it may be working
};

struct Acknowledgement {
  OrderOutcome outcome = OrderOutcome::Unknown;
  std::optional<Order> order;         // as last seen on the stream
  std::optional<std::string> reason;  // of a rejection, when the broker gave one
};

// "filled", "working", "cancelled", "rejected", "unknown".
const char* outcome_name(OrderOutcome outcome);

// The first word the broker says about the order is its acknowledgement; an
// order still working then gets a short grace to show a fill or rejection,
// and a rejection one for its reason when none is known yet.
Acknowledgement await_acknowledgement(const FollowEvents& follow, const Broker& broker,
                                      const OrderReceipt& receipt,
                                      std::chrono::steady_clock::time_point deadline);

// The order with this order id or order chain id as soon as the stream shows
// it ended (cancelled, expired, filled or rejected); none when the deadline
// passes or the stream ends first.
std::optional<Order> await_final_status(const FollowEvents& follow, const std::string& order_id,
                                        std::chrono::steady_clock::time_point deadline);

}  // namespace quorvane
