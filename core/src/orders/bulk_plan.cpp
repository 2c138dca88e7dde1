/*
 * Works out the steps of "cancel all" and "close all" from a snapshot of the broker's state,
 * without sending anything. Both plans pick their cancels through one filter on account, status
 * and symbol. Closing goes through the positions first, because the symbols found there decide
 * which orders have to be cancelled.
 */
#include "orders/bulk_plan.hpp"

#include <cmath>
#include <set>

#include "orders/order_status.hpp"
#include "text/case_mapping.hpp"

namespace quorvane {

namespace {

std::string order_id_of(const Order& order) {
  // The chain id wins over the order id when both are there; an order with neither gives an empty
  // string, and cancels_of leaves it out.
  return std::string(order.orderChainId ? *order.orderChainId : order.orderId.value_or(""));
}

bool of_account(const OptionalText& account, const std::string& account_id) {
  return !account || *account == account_id;
}

std::vector<BulkStep> cancels_of(const BrokerState& state, const std::string& account_id,
                                 const std::optional<std::set<std::string>>& symbols) {
  std::vector<BulkStep> steps;
  for (const Order& order : state.orders) {
    const std::optional<std::string> symbol = order_symbol(order);
    // `symbols` absent means no limit by symbol. When it is given, an order without a symbol is
    // skipped, since it cannot be matched. The set must hold lower-case names.
    if (is_final_order(order) || !of_account(order.account, account_id) ||
        order_id_of(order).empty() ||
        (symbols && (!symbol || symbols->count(ascii_to_lower(*symbol)) == 0))) {
      continue;
    }
    BulkStep& step = steps.emplace_back();
    step.kind = BulkStep::Kind::Cancel;
    step.id = order_id_of(order);
    step.symbol = symbol.value_or("");
    step.order = order;
  }
  return steps;
}

}  // namespace

BulkPlan plan_cancel_all(const BrokerState& state, const std::string& account_id,
                         const std::optional<std::string>& symbol) {
  std::optional<std::set<std::string>> symbols;
  if (symbol) {
    symbols = std::set<std::string>{ascii_to_lower(*symbol)};
  }
  return BulkPlan{cancels_of(state, account_id, symbols), {}};
}

BulkPlan plan_close_all(const BrokerState& state, const std::string& account_id,
                        BrokerType broker) {
  BulkPlan plan;
  std::set<std::string> symbols;
  for (const Position& position : state.positions) {
    const double quantity = position.quantity.value_or(0);
    if (quantity == 0 || !position.symbol || !of_account(position.accountId, account_id)) {
      continue;
    }
    BulkStep& step = plan.closes.emplace_back();
    step.symbol = std::string(*position.symbol);
    step.position = position;
    symbols.insert(ascii_to_lower(step.symbol));
    if (broker == BrokerType::Ibkr) {
      step.kind = BulkStep::Kind::CloseByOrder;
      OrderTicket ticket;
      ticket.symbol = step.symbol;
      // The order takes the other side for the full size: a quantity of 100 becomes SELL 100, -40
      // becomes BUY 40.
      ticket.side = quantity > 0 ? "SELL" : "BUY";
      ticket.order_type = "MARKET";
      ticket.quantity = std::fabs(quantity);
      ticket.time_in_force = "DAY";
      step.ticket = std::move(ticket);
      // The step's id stays empty: the closing order has none before it is placed.
      continue;
    }
    step.kind = BulkStep::Kind::ClosePosition;
    step.id =
        std::string(position.positionKey ? position.positionKey->positionCode.value_or("") : "");
  }
  // With no open position the set is empty but still given, so no order is picked, rather than
  // every one.
  plan.cancels = cancels_of(state, account_id, symbols);
  return plan;
}

}  // namespace quorvane
