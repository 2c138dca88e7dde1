#pragma once

// The day's finished orders and fills of an Interactive Brokers account.

#include <cstdint>
#include <string>
#include <vector>

#include "broker/result.hpp"
#include "models/records.hpp"
#include "tws/client.hpp"

namespace quorvane::ibkr {

// The completed orders of `account` from `from_ms` on, in the order they
// were completed. An order's id is its permanent id: TWS lists completed
// orders without their order ids.
Result<std::vector<Order>> fetch_completed_orders(tws::Client& client, const std::string& account,
                                                  std::int64_t from_ms);

// The executions of `account` from `from_ms` on with their commissions and
// realized P&L, in time order.
Result<std::vector<Fill>> fetch_account_fills(tws::Client& client, const std::string& account,
                                              std::int64_t from_ms);

// An order TWS lists among the completed ones.
Order completed_order(const tws::CompletedOrder& completed);

}  // namespace quorvane::ibkr
