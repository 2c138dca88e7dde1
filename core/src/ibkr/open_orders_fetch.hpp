#pragma once

#include <optional>
#include <vector>

#include "broker/result.hpp"
#include "models/records.hpp"
#include "tws/client.hpp"

namespace quorvane::ibkr {

// Open orders of every API client and of TWS, in arrival order, each with the
// latest status that arrived before it; nothing when the answer could not be
// had, which is reported on stderr.
std::optional<std::vector<Order>> fetch_all_open_orders(tws::Client& client);

// The open order `order_id` as TWS holds it, when it is still working.
// Config errors: "Failed to fetch open orders: {}", "Order {} is not open at
// TWS" (unknown, or gone from the list), "Order {} is {}: nothing to change"
// (filled, cancelled or rejected, in the domain's status words).
Result<tws::OpenOrder> find_open_order(tws::Client& client, int order_id);

}  // namespace quorvane::ibkr
