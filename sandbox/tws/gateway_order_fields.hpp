#pragma once

// The order fields that open-order and completed-order messages share: the
// same fields in the same order, with a real gateway's defaults.

#include "tws/gateway_scenario.hpp"
#include "tws/wire.hpp"

namespace quorvane::sandbox::tws {

// Action through time in force.
void add_order_terms(::tws::FieldWriter& fields, const GatewayOrder& order);

// FA group through exempt code, all empty or unset; the FA profile only
// before the server version that dropped it.
void add_allocation_fields(::tws::FieldWriter& fields, int server_version);

// The pegged-to-best and pegged-to-midpoint offsets, all unset.
void add_peg_best_fields(::tws::FieldWriter& fields);

// The customer account and the professional-customer flag, from the server
// versions that added them.
void add_customer_fields(::tws::FieldWriter& fields, int server_version);

}  // namespace quorvane::sandbox::tws
