#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "broker/order_ticket.hpp"

namespace quorvane {

// The order body of the pre-check and the placement, keys sorted:
// accountId, directExchange (false), legs (one leg: instrumentId when the id
// is a 64-bit integer, positionEffect or "OPENING", ratioQuantity 1, symbol),
// limitPrice (LIMIT and STOP_LIMIT with a price only), orderSide, orderType,
// quantity (signed_quantity), requestId, route (when known), stopPrice
// (STOP and STOP_LIMIT with a stop price only), timeInForce.
nlohmann::json order_document(const OrderTicket& ticket, const std::string& account_id,
                              const std::string& request_id,
                              const std::optional<std::string>& route);

// The quantity as the platform wants it: the magnitude, negative only for
// side "SELL" exactly; a non-zero whole value is a JSON integer (saturated
// to 64 bits), anything else a float (0.5, 0.0, -0.0).
nlohmann::json signed_quantity(double quantity, std::string_view side);

// The close body in record order: {"positionKey":{"accountId"?,
// "positionCode","symbol"},"requestId"}; accountId left out when there is none.
nlohmann::ordered_json close_document(const std::optional<std::string>& account_id,
                                      const std::string& position_code, const std::string& symbol,
                                      const std::string& request_id);

}  // namespace quorvane
