/*
 * Follows the broker's event stream to learn what became of an order. One function starts from the
 * receipt of a new order and reports its first status, what it settles into and the reason of a
 * rejection; the other waits for a known order to end. Both give the follower a watcher that picks
 * the order out of Orders events and returns true to stop. Statuses are sorted in one place, so
 * both agree on what still counts as working.
 */
#include "orders/order_acknowledgement.hpp"

#include <algorithm>
#include <chrono>
#include <variant>

namespace quorvane {

namespace {

using Clock = std::chrono::steady_clock;

// IBKR names a rejection's reason in a message of its own, which may come
// just after the order's REJECTED status.
constexpr std::chrono::milliseconds kRejectionReasonGrace{500};

// A broker's first word is often only "pending" or "working" (TWS says
// PreSubmitted first), with a market order's fill a moment later; a short
// wait shows what the order became.
constexpr std::chrono::milliseconds kSettleGrace{1000};

bool is_receipt_order(const Order& order, const OrderReceipt& receipt) {
  // Either id is enough. Each is compared only when the receipt has it, since two absent ids would
  // otherwise count as equal and match a foreign order.
  return (receipt.order_id && order.orderId == receipt.order_id) ||
         (receipt.request_id && order.clientOrderId == receipt.request_id);
}

bool has_id(const Order& order, const std::string& id) {
  // The chain id is accepted too, because a bulk cancel names its order by that id when there is
  // one.
  return order.orderId == id || order.orderChainId == id;
}

OrderOutcome outcome_of(const OptionalText& status) {
  if (status == "REJECTED") {
    return OrderOutcome::Rejected;
  }
  if (status == "FILLED") {
    return OrderOutcome::Filled;
  }
  if (is_cancelled_status(status)) {
    return OrderOutcome::Cancelled;
  }
  // Any status not recognised above counts as still working, so a waiting caller goes on waiting.
  return OrderOutcome::Working;
}

// The order of an Orders event that `matches` picks, if any.
template <typename Matches>
const Order* order_in(const BrokerEvent& event, const Matches& matches) {
  const auto* orders = std::get_if<event::Orders>(&event);
  if (orders == nullptr) {
    return nullptr;
  }
  for (const Order& order : orders->orders) {
    if (matches(order)) {
      // Points into the event, so callers copy the order before their watcher returns.
      return &order;
    }
  }
  return nullptr;
}

}  // namespace

const char* outcome_name(OrderOutcome outcome) {
  switch (outcome) {
    case OrderOutcome::Filled:
      return "filled";
    case OrderOutcome::Working:
      return "working";
    case OrderOutcome::Cancelled:
      return "cancelled";
    case OrderOutcome::Rejected:
      return "rejected";
    case OrderOutcome::Unknown:
      break;
  }
  return "unknown";
}

Acknowledgement await_acknowledgement(const FollowEvents& follow, const Broker& broker,
                                      const OrderReceipt& receipt,
                                      std::chrono::steady_clock::time_point deadline) {
  Acknowledgement acknowledgement;
  const auto is_ours = [&](const Order& order) { return is_receipt_order(order, receipt); };
  // Records the newest status of our order and tells the follower whether to stop: at any status,
  // or with `until_final` only at one that is no longer Working.
  const auto take = [&](const BrokerEvent& event, bool until_final) {
    const Order* order = order_in(event, is_ours);
    if (order == nullptr) {
      return false;
    }
    acknowledgement.order = *order;
    acknowledgement.outcome = outcome_of(order->status);
    return !until_final || acknowledgement.outcome != OrderOutcome::Working;
  };
  follow(deadline,
         [&](const BrokerEvent& event, const BrokerState&) { return take(event, false); });
  if (acknowledgement.outcome == OrderOutcome::Working) {
    // The extra wait stays within the caller's deadline: with 300 ms left it lasts 300 ms, not the
    // full second.
    const auto settle_end = std::min(deadline, Clock::now() + kSettleGrace);
    follow(settle_end,
           [&](const BrokerEvent& event, const BrokerState&) { return take(event, true); });
  }
  if (acknowledgement.outcome != OrderOutcome::Rejected) {
    return acknowledgement;
  }
  // A Rejected outcome is set only together with the order, so the order is there to read.
  const std::string order_id(
      acknowledgement.order->orderId.value_or(receipt.order_id.value_or("")));
  acknowledgement.reason = broker.order_refusal(order_id);
  if (!acknowledgement.reason) {
    // This wait is not cut to the deadline, so a rejection seen at the last moment can still get
    // its reason; the call may then end up to 500 ms late.
    const auto grace_end = Clock::now() + kRejectionReasonGrace;
    // The event itself is not looked at: each one is just an occasion to ask the broker again.
    follow(grace_end, [&](const BrokerEvent&, const BrokerState&) {
      return broker.order_refusal(order_id).has_value();
    });
    acknowledgement.reason = broker.order_refusal(order_id);
  }
  return acknowledgement;
}

// Returns the order as it was when it ended (filled, cancelled or rejected), or nothing when the
// deadline passes first.
std::optional<Order> await_final_status(const FollowEvents& follow, const std::string& order_id,
                                        std::chrono::steady_clock::time_point deadline) {
  std::optional<Order> ended;
  const auto has_ended = [&](const Order& order) {
    return has_id(order, order_id) && outcome_of(order.status) != OrderOutcome::Working;
  };
  follow(deadline, [&](const BrokerEvent& event, const BrokerState&) {
    if (const Order* order = order_in(event, has_ended)) {
      ended = *order;
    }
    return ended.has_value();
  });
  return ended;
}

}  // namespace quorvane
