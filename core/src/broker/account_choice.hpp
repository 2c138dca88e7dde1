#pragma once

#include <string>
#include <vector>

#include "broker/broker_error.hpp"
#include "models/records.hpp"

namespace quorvane {

// The first account whose id is `id` (exact), or null.
const Account* find_account(const std::vector<Account>& accounts, const std::string& id);

// Why a configured account cannot be traded: the broker does not list it.
// Names the id and the accounts that exist, as a Config error.
BrokerError unknown_account(const std::string& id, const std::vector<Account>& accounts);

}  // namespace quorvane
