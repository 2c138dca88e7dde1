#pragma once

#include <optional>
#include <vector>

#include "models/records.hpp"
#include "tws/client.hpp"

namespace quorvane::ibkr {

// Open orders of every API client and of TWS, in arrival order, each with the
// latest status that arrived before it; nothing when the answer could not be
// had, which is reported on stderr.
std::optional<std::vector<Order>> fetch_all_open_orders(tws::Client& client);

}  // namespace quorvane::ibkr
