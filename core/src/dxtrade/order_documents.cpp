/*
 * Builds the JSON bodies for placing and closing orders. order_document starts from the fields
 * common to all orders and adds optional ones only where they apply, with signed_quantity encoding
 * the side in the sign of the amount. close_document uses ordered_json, which keeps insertion
 * order, so the order of its assignments is the order in the output.
 */
#include "dxtrade/order_documents.hpp"

#include <cmath>
#include <limits>

#include "text/decimal_integer.hpp"

namespace quorvane {

namespace {

bool carries_limit_price(std::string_view order_type) {
  return order_type == "LIMIT" || order_type == "STOP_LIMIT";
}

// Without its trigger a stop order is not the order the user meant.
bool carries_stop_price(std::string_view order_type) {
  return order_type == "STOP" || order_type == "STOP_LIMIT";
}

// Converting an out-of-range double to an integer is undefined behaviour in C++, so both ends are
// checked before the cast. The upper bound is a literal because kMax itself has no exact double
// and would round up to 2^63.
std::int64_t saturated(double whole) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // 2^63 is exactly representable; anything at or past it is out of range.
  if (whole >= 9223372036854775808.0) {
    return kMax;
  }
  if (whole <= static_cast<double>(kMin)) {
    return kMin;
  }
  return static_cast<std::int64_t>(whole);
}

}  // namespace

nlohmann::json signed_quantity(double quantity, std::string_view side) {
  // The incoming sign is discarded first, so 100 and -100 both give -100 for "SELL" and 100 for
  // any other side.
  const double magnitude = std::fabs(quantity);
  const double value = side == "SELL" ? -magnitude : magnitude;
  // Zero stays a float, since an integer could not keep the sign of -0.0. NaN also falls through,
  // as it does not equal itself, while 2.5 fails because trunc gives 2.
  if (quantity != 0 && std::trunc(value) == value) {
    return saturated(value);
  }
  return value;
}

nlohmann::json order_document(const OrderTicket& ticket, const std::string& account_id,
                              const std::string& request_id,
                              const std::optional<std::string>& route) {
  nlohmann::json leg = {
      {"positionEffect", ticket.position_effect.value_or("OPENING")},
      {"ratioQuantity", 1},
      {"symbol", ticket.symbol},
  };
  // An id that does not parse as an integer is left out without an error, and the leg then names
  // the instrument by symbol alone.
  if (ticket.instrument_id) {
    if (const auto id = parse_decimal_integer<std::int64_t>(*ticket.instrument_id)) {
      leg["instrumentId"] = *id;
    }
  }
  nlohmann::json document = {
      {"accountId", account_id},
      {"directExchange", false},
      {"legs", nlohmann::json::array({std::move(leg)})},
      {"orderSide", ticket.side},
      {"orderType", ticket.order_type},
      {"quantity", signed_quantity(ticket.quantity, ticket.side)},
      {"requestId", request_id},
      {"timeInForce", ticket.time_in_force},
  };
  // A price the order type does not use is dropped: a "MARKET" ticket with a limit price of 10
  // gets no limitPrice.
  if (ticket.limit_price && carries_limit_price(ticket.order_type)) {
    document["limitPrice"] = *ticket.limit_price;
  }
  if (ticket.stop_price && carries_stop_price(ticket.order_type)) {
    document["stopPrice"] = *ticket.stop_price;
  }
  if (route) {
    document["route"] = *route;
  }
  return document;
}

nlohmann::ordered_json close_document(const std::optional<std::string>& account_id,
                                      const std::string& position_code, const std::string& symbol,
                                      const std::string& request_id) {
  nlohmann::ordered_json key = nlohmann::ordered_json::object();
  if (account_id) {
    key["accountId"] = *account_id;
  }
  key["positionCode"] = position_code;
  key["symbol"] = symbol;
  return {{"positionKey", std::move(key)}, {"requestId", request_id}};
}

}  // namespace quorvane
