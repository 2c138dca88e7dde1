#pragma once

#include <optional>
#include <string>
#include <vector>

#include "models/records.hpp"
#include "tws/client.hpp"

namespace quorvane::ibkr {

// The account-summary tags requested for group "All", in order.
std::vector<std::string> account_summary_tags();

// Positions of `account` (closed ones left out); nothing when the answer
// could not be had, which is reported on stderr.
std::optional<std::vector<Position>> fetch_account_positions(tws::Client& client,
                                                             const std::string& account);

// Money metrics of `account` from the account summary; nothing when the
// summary had no numeric value for it.
std::optional<AccountMetrics> fetch_account_summary(tws::Client& client,
                                                    const std::string& account);

}  // namespace quorvane::ibkr
