/*
 * Builds one account's completed orders and fills from a given time on out of two TWS listings,
 * each result sorted by time. Both fetches drain their listing with take() and then ask it for an
 * error, so a listing that breaks off gives an error instead of a partial result. Orders are
 * filtered as they arrive, fills only after the loop, because commission reports are joined to
 * them by position.
 */
#include "ibkr/day_history.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "ibkr/order_mapping.hpp"
#include "ibkr/tws_time.hpp"

namespace quorvane::ibkr {

namespace {

// Kept when its time is from `from_ms` on, or cannot be read: a record of
// the day is not dropped for a time format TWS may change.
bool from_on(const std::optional<std::int64_t>& time, std::int64_t from_ms) {
  return !time || *time >= from_ms;
}

template <typename Record>
void sort_by_time(std::vector<Record>& records, std::optional<std::int64_t> Record::*time) {
  // A record without a time counts as 0 and so comes before those with positive times: 5, none, 3
  // becomes none, 3, 5. Equal times keep the listing's order.
  std::stable_sort(records.begin(), records.end(), [time](const Record& a, const Record& b) {
    return (a.*time).value_or(0) < (b.*time).value_or(0);
  });
}

std::string side_of_execution(const std::string& side) {
  if (side == "BOT") {
    return "BUY";
  }
  if (side == "SLD") {
    return "SELL";
  }
  return side;
}

}  // namespace

Order completed_order(const tws::CompletedOrder& completed) {
  tws::OpenOrder open;
  open.contract = completed.contract;
  open.order = completed.order;
  open.orderState = completed.orderState;
  Order order = build_order(open, nullptr);
  // The permId serves as both order id and chain id, replacing whatever build_order set.
  const std::string id = std::to_string(completed.order.permId);
  order.orderId = id;
  order.orderChainId = id;
  order.filledQuantity = completed.filledQuantity;
  // With a total of 100 and 40 filled, 60 remain; if either is missing, the value from build_order
  // stands.
  if (completed.order.totalQuantity && completed.filledQuantity) {
    order.remainingQuantity = *completed.order.totalQuantity - *completed.filledQuantity;
  }
  order.transactionTime = completed.completedTime;
  order.modifiedTime = tws_time_ms(completed.completedTime);
  return order;
}

Result<std::vector<Order>> fetch_completed_orders(tws::Client& client, const std::string& account,
                                                  std::int64_t from_ms) {
  auto listing = client.completed_orders();
  if (!listing) {
    return BrokerError::config("Completed orders failed: " + listing.error().text());
  }
  std::vector<Order> orders;
  while (auto completed = listing->take()) {
    if (completed->order.account != account) {
      continue;
    }
    Order order = completed_order(*completed);
    if (from_on(order.modifiedTime, from_ms)) {
      orders.push_back(std::move(order));
    }
  }
  if (auto error = listing->error()) {
    return BrokerError::config("Completed orders failed: " + error->text());
  }
  sort_by_time(orders, &Order::modifiedTime);
  return orders;
}

Result<std::vector<Fill>> fetch_account_fills(tws::Client& client, const std::string& account,
                                              std::int64_t from_ms) {
  tws::ExecutionFilter filter;
  filter.acctCode = account;
  auto listing = client.executions(filter);
  if (!listing) {
    return BrokerError::config("Executions failed: " + listing.error().text());
  }
  std::vector<Fill> fills;
  std::map<std::string, std::size_t> by_exec_id;
  while (auto item = listing->take()) {
    if (const auto* details = std::get_if<tws::ExecutionDetails>(&*item)) {
      const tws::Execution& e = details->execution;
      Fill fill;
      fill.exec_id = e.execId;
      // An orderId of 0 falls back to the permId: 0 and 123 give "123".
      fill.order_id = std::to_string(e.orderId != 0 ? e.orderId : e.permId);
      fill.account = e.acctNumber;
      fill.symbol = details->contract.symbol;
      fill.side = side_of_execution(e.side);
      fill.quantity = e.shares;
      fill.price = e.price;
      fill.time = tws_time_ms(e.time);
      // Taken before the push, the size is the new fill's index; an index stays valid when the
      // vector grows, a pointer would not.
      by_exec_id[fill.exec_id] = fills.size();
      fills.push_back(std::move(fill));
    } else if (const auto* report = std::get_if<tws::CommissionReport>(&*item)) {
      // A report finds its fill only if the execution came earlier in the listing; otherwise it is
      // dropped.
      if (const auto found = by_exec_id.find(report->execId); found != by_exec_id.end()) {
        Fill& fill = fills[found->second];
        fill.commission = report->commission;
        fill.commission_currency = report->currency;
        fill.realized_pnl = report->realizedPNL;
      }
    }
  }
  if (auto error = listing->error()) {
    return BrokerError::config("Executions failed: " + error->text());
  }
  // Erasing and sorting both shift positions, so they must wait until no more reports are looked
  // up through by_exec_id.
  std::erase_if(fills, [&](const Fill& fill) {
    return fill.account != account || !from_on(fill.time, from_ms);
  });
  sort_by_time(fills, &Fill::time);
  return fills;
}

}  // namespace quorvane::ibkr
