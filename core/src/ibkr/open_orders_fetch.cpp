#include "ibkr/open_orders_fetch.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <unordered_map>

#include "ibkr/chunked_list.hpp"
#include "ibkr/order_mapping.hpp"

namespace quorvane::ibkr {

std::vector<Order> fetch_all_open_orders(tws::Client& client) {
  // Filled by the receiver on the reader thread. Declared before the
  // subscription, whose release (at the latest on leaving) ends those calls.
  std::unordered_map<int, tws::OrderStatus> statuses;
  ChunkedList<Order> orders;
  auto subscription = client.all_open_orders([&](tws::OpenOrdersItem&& item) {
    if (auto* status = std::get_if<tws::OrderStatus>(&item)) {
      statuses[status->orderId] = std::move(*status);
    } else if (const auto* open_order = std::get_if<tws::OpenOrder>(&item)) {
      const auto found = statuses.find(open_order->orderId);
      orders.push_back(
          build_order(*open_order, found == statuses.end() ? nullptr : &found->second));
    }
  });
  if (!subscription) {
    fmt::print(stderr, "[ibkr] failed to fetch open orders: {}\n", subscription.error().text());
    return {};
  }
  subscription->wait_for_end();
  // An answer cut short (silence, a lost connection) is a failed fetch, not
  // a shorter list.
  if (const auto error = subscription->error()) {
    fmt::print(stderr, "[ibkr] failed to fetch open orders: {}\n", error->text());
    return {};
  }
  return orders.take();
}

}  // namespace quorvane::ibkr
