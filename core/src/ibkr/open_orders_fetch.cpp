#include "ibkr/open_orders_fetch.hpp"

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
          const auto found = statuses.find(open_order->orderId);
          orders.push_back(
              build_order(*open_order, found == statuses.end() ? nullptr : &found->second));
        }
      });
}

}  // namespace quorvane::ibkr
