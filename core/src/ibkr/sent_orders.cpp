/*
 * Two maps keyed by order id behind one mutex; readers get copies made under the lock, so nothing
 * they hold points into a map another thread may change.
 */
#include "ibkr/sent_orders.hpp"

#include <utility>

namespace quorvane::ibkr {

void SentOrders::record_placed(tws::OpenOrder placed) {
  std::lock_guard lock(mutex_);
  // Taken before the move, so the key is not read from a moved-from record.
  const int id = placed.orderId;
  placed_.insert_or_assign(id, std::move(placed));
}

void SentOrders::forget_placed(int order_id) {
  std::lock_guard lock(mutex_);
  placed_.erase(order_id);
}

std::optional<tws::OpenOrder> SentOrders::placed(int order_id) const {
  std::lock_guard lock(mutex_);
  const auto found = placed_.find(order_id);
  if (found == placed_.end()) {
    return std::nullopt;
  }
  return found->second;
}

void SentOrders::record_refusal(int order_id, std::string message) {
  std::lock_guard lock(mutex_);
  // try_emplace leaves an existing entry untouched, unlike insert_or_assign above.
  refusals_.try_emplace(order_id, std::move(message));
}

std::optional<std::string> SentOrders::refusal(int order_id) const {
  std::lock_guard lock(mutex_);
  const auto found = refusals_.find(order_id);
  if (found == refusals_.end()) {
    return std::nullopt;
  }
  return found->second;
}

}  // namespace quorvane::ibkr
