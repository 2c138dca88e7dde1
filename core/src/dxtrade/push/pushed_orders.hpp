#pragma once

#include <string>
#include <vector>

#include "models/records.hpp"

namespace quorvane {

// Fills what pushed orders leave out: the account (from the envelope's
// account text), the instrument (first key of "instruments"), the side (from
// the sign of the quantity), "tif" (from "timeInForce") and the two time
// texts (from the epoch-millisecond times). Present values are kept.
void normalise_pushed_orders(std::vector<Order>& orders, const std::string& account_text);

}  // namespace quorvane
