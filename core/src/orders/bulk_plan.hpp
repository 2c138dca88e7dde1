#pragma once

// What "cancel all" and "close all" will do to the current account, worked
// out from the state before anything is sent, so that it can be listed and
// confirmed once.

#include <optional>
#include <string>
#include <vector>

#include "broker/order_ticket.hpp"
#include "config/config.hpp"
#include "state/broker_state.hpp"

namespace quorvane {

// One request of a bulk action.
struct BulkStep {
  enum class Kind {
    Cancel,         // cancel the working order `id`
    ClosePosition,  // DXtrade: close the position with code `id`
    CloseByOrder,   // Interactive Brokers: `ticket`, the other side at market
  };
  Kind kind = Kind::Cancel;
  std::string id;  // order id or order chain id; position code
  std::string symbol;
  // The snapshot's order or position the step acts on, for the listing.
  std::optional<Order> order;
  std::optional<Position> position;
  std::optional<OrderTicket> ticket;
};

// Cancels first; closes only once the cancels of their symbol are confirmed.
struct BulkPlan {
  std::vector<BulkStep> cancels;
  std::vector<BulkStep> closes;

  bool empty() const { return cancels.empty() && closes.empty(); }
};

// Every working order of the account `account_id` (orders that name no
// account count as its own), of `symbol` only when given
// (compared without regard to case), in the state's order. A bracket's
// exits are cancelled with their entry by the broker, but each is listed and
// cancelled on its own, so that none is left when the broker does not.
BulkPlan plan_cancel_all(const BrokerState& state, const std::string& account_id,
                         const std::optional<std::string>& symbol);

// Every open position of the account closed, after the working
// orders in the symbols of those positions are cancelled: a working order
// left in place could fill after the close and open a position again.
BulkPlan plan_close_all(const BrokerState& state, const std::string& account_id, BrokerType broker);

}  // namespace quorvane
