#pragma once

// What the parts of a gateway session share: reading a request's text fields
// and the state of an order.

#include <cstddef>
#include <string>
#include <vector>

#include "tws/gateway_scenario.hpp"

namespace quorvane::sandbox::tws {

// The id of notices about the connection rather than a request or order.
inline constexpr int kNoId = -1;

// A field as an integer; anything else, or a field that is not there, reads
// as `fallback`.
int field_int(const std::vector<std::string>& fields, std::size_t index, int fallback);

// Not yet filled, cancelled or rejected.
bool is_working(const GatewayOrder& order);

}  // namespace quorvane::sandbox::tws
