#pragma once

#include <ostream>
#include <vector>

#include "state/broker_state.hpp"

namespace quorvane {

// The four report commands. Each prints the state exactly as the connect
// operation collected it, to the given stream, and writes nothing else.

// Current account, its money metrics and the position and order counts.
void print_status(const BrokerState& state, std::ostream& out);

// One line per position of the current account, or "No open positions.".
void print_positions(const BrokerState& state, std::ostream& out);

// One line per order of the current account whatever its status, or
// "No pending orders.".
void print_orders(const BrokerState& state, std::ostream& out);

// The orders table: a header, a rule and one line per order (the first
// leg's quantity and price, else the order's own).
void print_order_table(const std::vector<Order>& orders, std::ostream& out);

// Every account the broker reported; the current one is marked with " *".
void print_accounts(const BrokerState& state, std::ostream& out);

}  // namespace quorvane
