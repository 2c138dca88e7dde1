#include "ibkr/order_notices.hpp"

#include <algorithm>
#include <iterator>

#include "tws/records.hpp"

namespace quorvane::ibkr {

namespace {

constexpr int kCancelNotCancellable = 161;
constexpr int kCancelOfUnknownOrder = 10147;
constexpr int kCancelOfFinishedOrder = 10148;

// TWS's codes for an order it would not take, from its list of error codes.
constexpr int kRefusingCodes[] = {
    103,  // duplicate order id
    107,  // incomplete order
    109,  // price outside the percentage band: not transmitted
    110,  // price does not conform to the minimum variation
    111,  // time in force and order type incompatible
    200,  // no security definition
    201,  // order rejected
    203,  // security not available or allowed for this account
    321,  // request could not be validated
    382,  // size exceeds the limit
    383,  // size exceeds the limit
    387,  // order type not supported for this exchange and security type
    388,  // size below the minimum
    434,  // size cannot be zero
};

}  // namespace

bool is_order_error(int code) {
  return !tws::is_order_warning(code) && code != kOrderCancelledNotice &&
         code != kCancelNotCancellable && code != kCancelOfUnknownOrder &&
         code != kCancelOfFinishedOrder;
}

bool refuses_the_order(int code) {
  return std::find(std::begin(kRefusingCodes), std::end(kRefusingCodes), code) !=
         std::end(kRefusingCodes);
}

}  // namespace quorvane::ibkr
