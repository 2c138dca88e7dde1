/*
 * Reads the gateway's open orders in two ways: as a full listing of domain orders, and as a search
 * for one order that can still be changed. The listing joins status records to open-order records
 * by order id on the reader thread, while the search takes the items itself in the calling thread.
 * In both, an answer that ended with an error is a failure, even when records had already come.
 */
#include "ibkr/open_orders_fetch.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "ibkr/listing_fetch.hpp"
#include "ibkr/order_mapping.hpp"

namespace quorvane::ibkr {

std::optional<std::vector<Order>> fetch_all_open_orders(tws::Client& client) {
  // Filled on the reader thread; outlives the listing's subscription.
  std::unordered_map<int, tws::OrderStatus> statuses;
  return fetch_listing<Order, tws::OpenOrdersItem>(
      "open orders",
      [&](tws::Receiver<tws::OpenOrdersItem> receive) {
        return client.all_open_orders(std::move(receive));
      },
      [&](tws::OpenOrdersItem&& item, std::vector<Order>& orders) {
        if (auto* status = std::get_if<tws::OrderStatus>(&item)) {
          statuses[status->orderId] = std::move(*status);
        } else if (const auto* open_order = std::get_if<tws::OpenOrder>(&item)) {
          // With no earlier status, build_order gets a null pointer and takes the status word from
          // the open-order record itself.
          const auto found = statuses.find(open_order->orderId);
          orders.push_back(
              build_order(*open_order, found == statuses.end() ? nullptr : &found->second));
        }
      });
}

Result<tws::OpenOrder> find_open_order(tws::Client& client, int order_id) {
  auto listing = client.all_open_orders();
  if (!listing) {
    return BrokerError::config("Failed to fetch open orders: " + listing.error().text());
  }
  std::optional<tws::OpenOrder> found;
  std::optional<std::string> status;
  while (auto item = listing->take()) {
    if (auto* open_order = std::get_if<tws::OpenOrder>(&*item)) {
      if (open_order->orderId == order_id) {
        // Both kinds of record write the status, so the last to arrive decides: "Submitted" here
        // followed by a "Filled" update ends as FILLED and is refused below.
        status = open_order->orderState.status;
        found = std::move(*open_order);
      }
    } else if (const auto* update = std::get_if<tws::OrderStatus>(&*item)) {
      if (update->orderId == order_id) {
        status = update->status;
      }
    }
  }
  // Checked before `found`, so that a broken answer is not reported as an order that is not open.
  if (const auto error = listing->error()) {
    return BrokerError::config("Failed to fetch open orders: " + error->text());
  }
  if (!found) {
    return BrokerError::config(fmt::format("Order {} is not open at TWS", order_id));
  }
  const std::string domain_status = order_status_from_tws(status.value_or(""));
  if (domain_status == "FILLED" || domain_status == "CANCELLED" || domain_status == "REJECTED") {
    return BrokerError::config(
        fmt::format("Order {} is {}: nothing to change", order_id, domain_status));
  }
  return std::move(*found);
}

}  // namespace quorvane::ibkr
