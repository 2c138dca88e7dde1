/*
 * Answers whether an order is over and what it trades, taking symbol and quantity from the first
 * leg when the order itself has none.
 */
#include "orders/order_status.hpp"

namespace quorvane {

namespace {

const OrderLeg* first_leg(const Order& order) {
  return order.legs && !order.legs->empty() ? &order.legs->front() : nullptr;
}

}  // namespace

bool is_cancelled_status(const OptionalText& status) {
  return status == "CANCELED" || status == "CANCELLED" || status == "EXPIRED";
}

bool is_final_order(const Order& order) {
  // An unset or false finalStatus settles nothing; the status text then decides, by exact
  // upper-case match.
  return order.finalStatus == true || is_cancelled_status(order.status) ||
         order.status == "FILLED" || order.status == "REJECTED";
}

std::optional<std::string> order_symbol(const Order& order) {
  if (order.instrument) {
    return std::string(*order.instrument);
  }
  const OrderLeg* leg = first_leg(order);
  if (leg != nullptr && leg->instrument) {
    return std::string(*leg->instrument);
  }
  return std::nullopt;
}

std::optional<double> order_quantity(const Order& order) {
  // Presence counts, so a quantity of 0 keeps the leg out.
  if (order.quantity) {
    return order.quantity;
  }
  const OrderLeg* leg = first_leg(order);
  return leg != nullptr ? leg->quantity : std::nullopt;
}

}  // namespace quorvane
