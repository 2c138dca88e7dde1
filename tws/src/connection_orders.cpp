// The order requests of a connection and the routing of what TWS says about
// one order to the subscriptions that wait for it.

#include <utility>

#include "connection.hpp"
#include "requests.hpp"

namespace tws {
namespace {

// The notice TWS sends when an order has been cancelled; it confirms a
// cancel rather than refusing anything.
constexpr int kOrderCancelled = 202;

}  // namespace

// Several subscriptions may wait on one order: after place_order() and cancel_order() for order 7,
// both get each update. Only a notice that is not a warning ends them; order statuses and
// executions never do.
void Connection::to_order(int order_id, const OrderUpdate& update) {
  const auto* notice = std::get_if<Notice>(&update);
  const bool final_notice = notice != nullptr && !is_order_warning(notice->code);
  std::vector<std::shared_ptr<detail::Channel<OrderUpdate>>> channels;
  {
    std::lock_guard lock(mutex_);
    auto [begin, end] = order_requests_.equal_range(order_id);
    for (auto it = begin; it != end; ++it) {
      channels.push_back(it->second);
    }
    if (final_notice) {
      // Removed under the same lock as the lookup, which keeps the iterators valid and stops later
      // messages from reaching channels about to be finished.
      order_requests_.erase(begin, end);
    }
  }
  for (auto& channel : channels) {
    // Pushed before finishing, so the listener is handed the closing notice as an item too. Code
    // 202 then ends the channel without an error; other final codes end it with a Gateway error.
    channel->push(update);
    if (!final_notice) {
      continue;
    }
    if (notice->code == kOrderCancelled) {
      channel->finish(std::nullopt);
    } else {
      channel->finish(Error{ErrorKind::Gateway,
                            "TWS error " + std::to_string(notice->code) + ": " + notice->message,
                            notice->code});
    }
  }
}

void Connection::to_order_streams(const OrderUpdate& update) {
  std::vector<std::shared_ptr<detail::Channel<OrderUpdate>>> streams;
  {
    std::lock_guard lock(mutex_);
    // Copied so that the pushes run without the lock; a stream released meanwhile may still be
    // given this update.
    streams = order_streams_;
  }
  for (auto& stream : streams) {
    stream->push(update);
  }
}

Result<Subscription<OrderUpdate>> Connection::subscribe_to_order(
    int order_id, const FieldWriter& request, std::optional<std::chrono::milliseconds> idle_limit) {
  auto channel = std::make_shared<detail::Channel<OrderUpdate>>(idle_limit);
  {
    std::lock_guard lock(mutex_);
    if (closed_) {
      return not_connected_locked();
    }
    // Registered before sending, so that an immediate answer finds its channel. Entries for the
    // same order id stand side by side.
    order_requests_.emplace(order_id, channel);
  }
  std::weak_ptr<Connection> self = weak_from_this();
  // Releasing only stops listening: the order itself stays at TWS.
  Subscription<OrderUpdate> subscription(channel, [self, order_id, channel] {
    auto connection = self.lock();
    if (!connection) {
      return;
    }
    std::lock_guard lock(connection->mutex_);
    auto [begin, end] = connection->order_requests_.equal_range(order_id);
    for (auto it = begin; it != end; ++it) {
      // Compares channels, not just the order id, so that other subscriptions to the same order
      // stay. Erasing invalidates `it`, hence the return. After a final notice there is no match
      // and nothing happens.
      if (it->second == channel) {
        connection->order_requests_.erase(it);
        return;
      }
    }
  });
  if (Result<void> sent = send(request); !sent) {
    return std::move(sent).error();
  }
  return subscription;
}

Result<Subscription<OrderUpdate>> Connection::place_order(int order_id, const Contract& contract,
                                                          const Order& order) {
  return subscribe_to_order(
      order_id, request::place_order(server_version_, order_id, contract, order), std::nullopt);
}

Result<Subscription<OrderUpdate>> Connection::cancel_order(int order_id,
                                                           const OrderCancel& cancel) {
  return subscribe_to_order(order_id, request::cancel_order(server_version_, order_id, cancel),
                            settings_.answer_timeout);
}

Result<OrderPreview> Connection::preview_order(int order_id, const Contract& contract,
                                               Order order) {
  // Changes only this function's own copy of the order; the flag has to be set before the request
  // is built.
  order.whatIf = true;
  Result<Subscription<OrderUpdate>> answers =
      subscribe_to_order(order_id, request::place_order(server_version_, order_id, contract, order),
                         settings_.answer_timeout);
  if (!answers) {
    return std::move(answers).error();
  }
  // Skips statuses and notices until the first OpenOrder, whose state carries the figures.
  // Returning drops the subscription.
  while (auto update = answers->take()) {
    if (const auto* open_order = std::get_if<OpenOrder>(&*update)) {
      return preview_of(open_order->orderState);
    }
  }
  if (std::optional<Error> error = answers->error()) {
    return *std::move(error);
  }
  return Error{ErrorKind::Protocol, "the gateway ended the what-if order without its figures"};
}

}  // namespace tws
