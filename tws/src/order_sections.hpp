#pragma once

// Order sections that open orders and completed orders lay out alike.

#include <vector>

#include "tws/records.hpp"
#include "tws/wire.hpp"

namespace tws {

// A count, then that many tag and value pairs.
void read_tag_values(FieldReader& r, std::vector<TagValue>& out);
// One condition of a conditional order; an unknown kind rejects the message.
OrderCondition read_condition(FieldReader& r);
// The combo-legs description, the legs, and the price of each order leg.
void read_combo_legs(FieldReader& r, Contract& contract, Order& order);

// Scale levels and increment, and the scale fields behind a positive increment.
void read_scale_params(FieldReader& r, Order& order);
// A flag, then the delta-neutral contract when it is set.
void read_delta_neutral_contract(FieldReader& r, Contract& contract);
// The pegged-to-benchmark fields of such an order, then the conditions.
void read_peg_bench_and_conditions(FieldReader& r, Order& order);

}  // namespace tws
