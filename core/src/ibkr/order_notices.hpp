#pragma once

namespace quorvane::ibkr {

// The notice with which TWS confirms a cancelled order.
inline constexpr int kOrderCancelledNotice = 202;

// Whether a notice TWS sends with an order's id reports an error about the
// order: neither a warning that leaves the order working, the confirmation
// of a cancel, nor the refusal of a cancel (161, 10147, 10148), which leaves
// the order as it was. Its text is the order's refusal reason.
bool is_order_error(int code);

// Whether the error means TWS did not take the order at all (201 "Order
// rejected - reason: ...", 200 no security definition, 110 price off the
// tick, ...). Other errors may come while the order keeps working, so only
// these mark it rejected.
bool refuses_the_order(int code);

}  // namespace quorvane::ibkr
