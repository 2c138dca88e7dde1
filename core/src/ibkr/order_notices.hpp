#pragma once

namespace quorvane::ibkr {

// The notice with which TWS confirms a cancelled order.
inline constexpr int kOrderCancelledNotice = 202;

// Whether a notice TWS sends with an order's id says that it refused or
// rejected the order itself (201 "Order rejected - reason: ...", 110, 460,
// ...): an error that is neither a warning that leaves the order working,
// the confirmation of a cancel, nor the refusal of a cancel (161, 10147,
// 10148), which leaves the order as it was.
bool is_order_refusal(int code);

}  // namespace quorvane::ibkr
