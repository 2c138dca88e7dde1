#pragma once

#include <ostream>
#include <vector>

#include "state/broker_state.hpp"

namespace quorvane {

// The long forms of the orders and positions reports: what a user needs to
// act on a row (`cancel ID`, `modify ID`, `close SYMBOL --position CODE`)
// without reading the JSON. "-" stands for what the broker did not say.

// Order id, order chain id, symbol, side, type, quantity, filled, limit,
// stop, time in force, status and created time (UTC) of each order.
void print_orders_long(const std::vector<Order>& orders, std::ostream& out);

// Position code, symbol, quantity, cost and cost basis of each position.
void print_positions_long(const std::vector<Position>& positions, std::ostream& out);

// The orders not in a final status (filled, cancelled, expired, rejected).
std::vector<Order> working_orders(const std::vector<Order>& orders);

}  // namespace quorvane
