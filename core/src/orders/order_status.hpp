#pragma once

// What an order's status and figures say, whichever broker wrote them.

#include <optional>
#include <string>

#include "models/optional_text.hpp"
#include "models/records.hpp"

namespace quorvane {

// Whether a status ends an order without a fill: cancelled or expired.
bool is_cancelled_status(const OptionalText& status);
// Whether the order is over: filled, rejected, cancelled or expired, or
// marked final by the broker.
bool is_final_order(const Order& order);
// The order's symbol, or its first leg's (DXtrade keeps it on the legs).
std::optional<std::string> order_symbol(const Order& order);
// The order's quantity, or its first leg's; signed as the broker wrote it.
std::optional<double> order_quantity(const Order& order);

}  // namespace quorvane
