#pragma once

// What the parts of a gateway session share: reading a request's text fields
// and the state of an order.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "broker/result.hpp"
#include "tws/gateway_scenario.hpp"
#include "tws/wire.hpp"

namespace quorvane::sandbox::tws {

// The id of notices about the connection rather than a request or order.
inline constexpr int kNoId = -1;

// A field as an integer; anything else, or a field that is not there, reads
// as `fallback`.
int field_int(const std::vector<std::string>& fields, std::size_t index, int fallback);

// The layout check every request ends with: all read, nothing left. The
// error names the request and which field did not fit, or how many fields
// its layout has at `server_version`.
Result<void> check_request_end(const ::tws::FieldReader& r, std::string_view request,
                               int server_version);

// The contract fields a market-data or order request starts with: contract
// id through trading class, with expiry, strike, right, multiplier and
// primary exchange only counted.
GatewayContract read_request_contract(::tws::FieldReader& r);

// Not yet filled, cancelled or rejected.
bool is_working(const GatewayOrder& order);

}  // namespace quorvane::sandbox::tws
