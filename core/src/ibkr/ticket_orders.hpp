#pragma once

// The TWS orders a ticket becomes: one order, or an entry with its exit
// orders as TWS wants a bracket, and a working order with a change applied.

#include <string>
#include <vector>

#include "broker/order_ticket.hpp"
#include "broker/result.hpp"
#include "tws/records.hpp"

namespace quorvane::ibkr {

// The orders for `ticket` in sending order, the entry first, with their
// prices, quantity, time in force and `account`; ids are not yet given. A
// type that needs a price the ticket lacks is refused as "Unsupported order
// type: {}", since place_order's arguments carry no stop price or trail.
// Exits are a limit order (take-profit) and a stop order (stop-loss) for the
// other side; prices on the wrong side of each other are refused.
Result<std::vector<tws::Order>> orders_for_ticket(const OrderTicket& ticket,
                                                  const std::string& account);

// Gives the orders consecutive ids from `first_id` on and, for a bracket,
// ties the exits to the entry: each names the entry as its parent, both
// share one OCA group in which a fill cancels the other, and only the last
// order is transmitted, so that TWS holds the entry until its exits are in.
void number_orders(std::vector<tws::Order>& orders, int first_id);

// The working order with `change` applied: quantity, the limit price of a
// limit or stop-limit order, the stop price of a stop, stop-limit or
// trailing-stop order. A price the order type has no place for is refused.
Result<tws::Order> changed_order(tws::Order order, const OrderChange& change);

}  // namespace quorvane::ibkr
