#include "ibkr/order_notices.hpp"

#include "tws/records.hpp"

namespace quorvane::ibkr {

namespace {

constexpr int kCancelNotCancellable = 161;
constexpr int kCancelOfUnknownOrder = 10147;
constexpr int kCancelOfFinishedOrder = 10148;

}  // namespace

bool is_order_refusal(int code) {
  return !tws::is_order_warning(code) && code != kOrderCancelledNotice &&
         code != kCancelNotCancellable && code != kCancelOfUnknownOrder &&
         code != kCancelOfFinishedOrder;
}

}  // namespace quorvane::ibkr
