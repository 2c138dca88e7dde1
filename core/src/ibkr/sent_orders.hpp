#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "tws/records.hpp"

namespace quorvane::ibkr {

// The orders this connection placed and the refusals TWS sent for them,
// shared between the caller that places and the order-stream thread. A
// refusal may come before TWS's records of the order or instead of them, so
// the placed order is kept to describe it.
class SentOrders {
 public:
  void record_placed(tws::OpenOrder placed);
  void forget_placed(int order_id);
  std::optional<tws::OpenOrder> placed(int order_id) const;

  // The first refusal of an order is kept; later ones only repeat it.
  void record_refusal(int order_id, std::string message);
  std::optional<std::string> refusal(int order_id) const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<int, tws::OpenOrder> placed_;
  std::unordered_map<int, std::string> refusals_;
};

}  // namespace quorvane::ibkr
