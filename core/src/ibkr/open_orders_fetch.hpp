#pragma once

#include <vector>

#include "models/records.hpp"
#include "tws/client.hpp"

namespace quorvane::ibkr {

// Open orders of every API client and of TWS, in arrival order, each with the
// latest status that arrived before it. Never fails: a request that cannot be
// made is reported on stderr and gives an empty list.
std::vector<Order> fetch_all_open_orders(tws::Client& client);

}  // namespace quorvane::ibkr
