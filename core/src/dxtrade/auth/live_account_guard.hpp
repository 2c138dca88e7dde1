#pragma once

#include "broker/result.hpp"
#include "state/broker_state.hpp"

namespace quorvane {

// Refuses a state whose current account is not a paper account (or that has
// no current account) unless live trading is allowed.
Result<void> check_live_account_guard(const BrokerState& state, bool allow_live);

}  // namespace quorvane
