#pragma once

// The contract fields that position and open-order messages share.

#include "tws/gateway_scenario.hpp"
#include "tws/wire.hpp"

namespace quorvane::sandbox::tws {

// Contract id through trading class; a stock leaves expiry, strike, right
// and multiplier empty.
void add_contract_fields(::tws::FieldWriter& fields, const GatewayContract& contract);

}  // namespace quorvane::sandbox::tws
