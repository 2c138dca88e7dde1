/*
 * Turns an order ticket into the TWS orders that carry it out, numbers them as a group, and
 * applies changes to an order that already exists. orders_for_ticket validates the ticket and
 * returns the entry first with its exits behind it; number_orders relies on that sequence to make
 * the entry the parent. The code only builds and checks records, and sending them is left to the
 * caller.
 */
#include "ibkr/ticket_orders.hpp"

#include <fmt/format.h>

#include "ibkr/order_mapping.hpp"

namespace quorvane::ibkr {

namespace {

// TWS cancels the other orders of the group when one fills, and blocks
// them while it does so that both exits never fill.
constexpr int kOcaCancelWithBlock = 1;

BrokerError unsupported(const OrderTicket& ticket) {
  return BrokerError::config("Unsupported order type: " + ticket.order_type);
}

// The entry's type and prices, as TWS reads them: a stop's trigger in
// auxPrice, a trailing stop's distance in auxPrice (an amount) or
// trailingPercent, and its first stop price, when fixed, in trailStopPrice.
Result<void> set_type_and_prices(const OrderTicket& ticket, tws::Order& order) {
  const std::optional<std::string> tws_type = order_type_to_tws(ticket.order_type);
  if (!tws_type) {
    return unsupported(ticket);
  }
  order.orderType = *tws_type;
  // A MARKET ticket matches none of these branches and goes out without prices, even if the ticket
  // has some.
  if (ticket.order_type == "LIMIT") {
    if (!ticket.limit_price) {
      return BrokerError::config("Limit price required for LIMIT orders");
    }
    order.lmtPrice = ticket.limit_price;
  } else if (ticket.order_type == "STOP" || ticket.order_type == "STOP_LIMIT") {
    const bool needs_limit = ticket.order_type == "STOP_LIMIT";
    if (!ticket.stop_price || (needs_limit && !ticket.limit_price)) {
      return unsupported(ticket);
    }
    order.auxPrice = ticket.stop_price;
    if (needs_limit) {
      order.lmtPrice = ticket.limit_price;
    }
  } else if (ticket.order_type == "TRAIL") {
    // Exactly one of the two distances must be given, and equal has_value() results mean both or
    // neither. An amount of 2 alone passes; an amount of 2 with a percentage of 1.5 is refused.
    if (ticket.trail_amount.has_value() == ticket.trail_percent.has_value()) {
      return unsupported(ticket);
    }
    // Both are copied as they are: the one not given stays absent, which tells TWS which kind of
    // distance applies.
    order.auxPrice = ticket.trail_amount;
    order.trailingPercent = ticket.trail_percent;
    order.trailStopPrice = ticket.stop_price;
  }
  return {};
}

// A take-profit below the stop-loss of a buy (above it for a sell) would
// fill one exit at once.
Result<void> check_exit_prices(const OrderTicket& ticket, bool buy) {
  const AttachedExits& exits = ticket.exits;
  if (!exits.take_profit || !exits.stop_loss) {
    return {};
  }
  // The comparison is strict, so equal prices are refused for either side. A take-profit of 110
  // with a stop-loss of 95 passes for a buy and fails for a sell.
  if (buy ? *exits.take_profit > *exits.stop_loss : *exits.take_profit < *exits.stop_loss) {
    return {};
  }
  return BrokerError::config(fmt::format("The take-profit {} must be {} the stop-loss {} for a {}",
                                         *exits.take_profit, buy ? "above" : "below",
                                         *exits.stop_loss, buy ? "buy" : "sell"));
}

// An exit closes the whole entry: opposite side, same quantity, time in force and account. The
// caller adds the price, and number_orders later adds the ids and the link to the entry.
tws::Order exit_order(const tws::Order& entry, const std::string& type) {
  tws::Order exit;
  exit.action = entry.action == "BUY" ? "SELL" : "BUY";
  exit.totalQuantity = entry.totalQuantity;
  exit.orderType = type;
  exit.tif = entry.tif;
  exit.account = entry.account;
  return exit;
}

}  // namespace

Result<std::vector<tws::Order>> orders_for_ticket(const OrderTicket& ticket,
                                                  const std::string& account) {
  tws::Order entry;
  entry.action = side_to_tws(ticket.side);
  entry.totalQuantity = ticket.quantity;
  entry.tif = time_in_force_to_tws(ticket.time_in_force);
  entry.account = account;
  if (Result<void> priced = set_type_and_prices(ticket, entry); !priced) {
    return std::move(priced).error();
  }
  if (Result<void> exits = check_exit_prices(ticket, entry.action == "BUY"); !exits) {
    return std::move(exits).error();
  }
  // The vector gets a copy, so `entry` stays valid as the template for the exits when emplace_back
  // moves the elements to new storage. For the same reason, each reference below is used only
  // until the next emplace_back.
  std::vector<tws::Order> orders{entry};
  if (ticket.exits.take_profit) {
    tws::Order& take_profit = orders.emplace_back(exit_order(entry, "LMT"));
    take_profit.lmtPrice = ticket.exits.take_profit;
  }
  if (ticket.exits.stop_loss) {
    tws::Order& stop_loss = orders.emplace_back(exit_order(entry, "STP"));
    stop_loss.auxPrice = ticket.exits.stop_loss;
  }
  return orders;
}

// Needs the entry at index 0 and as many unused consecutive ids from first_id as there are orders.
// With first_id 50 and both exits, the entry gets 50, the take-profit 51 and the stop-loss 52;
// both exits have parent 50 and group "bracket-50", and only 52 has transmit set.
void number_orders(std::vector<tws::Order>& orders, int first_id) {
  for (std::size_t i = 0; i < orders.size(); ++i) {
    tws::Order& order = orders[i];
    order.orderId = first_id + static_cast<int>(i);
    // A lone order keeps its default transmit flag and joins no group.
    if (orders.size() == 1) {
      continue;
    }
    // TWS holds back orders sent with transmit off until the last one of the bracket releases them
    // all. With the flag set on the entry, it could fill before its exits exist.
    order.transmit = i + 1 == orders.size();
    if (i > 0) {
      order.parentId = first_id;
      order.ocaGroup = fmt::format("bracket-{}", first_id);
      order.ocaType = kOcaCancelWithBlock;
    }
  }
}

// Works on its own copy and checks both prices before the first assignment, so a refused change
// alters nothing. The type is compared in TWS's words and put into the domain's only for the
// messages. Fields the change does not name keep their values.
Result<tws::Order> changed_order(tws::Order order, const OrderChange& change) {
  const bool has_limit = order.orderType == "LMT" || order.orderType == "STP LMT";
  const bool has_stop =
      order.orderType == "STP" || order.orderType == "STP LMT" || order.orderType == "TRAIL";
  if (change.limit_price && !has_limit) {
    return BrokerError::config(fmt::format("Order {} is a {} order: it has no limit price",
                                           order.orderId, order_type_from_tws(order.orderType)));
  }
  if (change.stop_price && !has_stop) {
    return BrokerError::config(fmt::format("Order {} is a {} order: it has no stop price",
                                           order.orderId, order_type_from_tws(order.orderType)));
  }
  if (change.quantity) {
    order.totalQuantity = change.quantity;
  }
  if (change.limit_price) {
    order.lmtPrice = change.limit_price;
  }
  // For a trailing stop auxPrice is the trailing distance, so writing the new stop there would
  // change how far it trails instead of where it stands.
  if (change.stop_price) {
    (order.orderType == "TRAIL" ? order.trailStopPrice : order.auxPrice) = change.stop_price;
  }
  return order;
}

}  // namespace quorvane::ibkr
