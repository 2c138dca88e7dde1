/*
 * Helpers for decoding request fields, where a bad field is recorded in the FieldReader and turned
 * into an error by check_request_end, plus the test for orders still open.
 */
#include "tws/gateway_fields.hpp"

#include <fmt/format.h>

#include "tws/wire.hpp"

namespace quorvane::sandbox::tws {

int field_int(const std::vector<std::string>& fields, std::size_t index, int fallback) {
  if (index >= fields.size()) {
    return fallback;
  }
  // The reader views its text, so the terminated copy must outlive it.
  const std::string field = fields[index] + '\0';
  ::tws::FieldReader reader(field);
  const int value = reader.read_int();
  return reader.ok() ? value : fallback;
}

Result<void> check_request_end(const ::tws::FieldReader& r, std::string_view request,
                               int server_version) {
  // Comes before the at_end test because a failed read can leave fields over, which would then be
  // misreported as surplus.
  if (!r.ok()) {
    return BrokerError::config(fmt::format("{}: {}", request, r.failure()));
  }
  if (!r.at_end()) {
    return BrokerError::config(
        fmt::format("{}: more fields than the {} a server version {} request of this kind has",
                    request, r.fields_read(), server_version));
  }
  return {};
}

// The reads must keep this order, since fields are found by position alone.
GatewayContract read_request_contract(::tws::FieldReader& r) {
  GatewayContract c;
  c.con_id = r.read_int();
  c.symbol = r.read_string();
  c.sec_type = r.read_string();
  r.skip(4);  // last trade date, strike, right, multiplier
  c.exchange = r.read_string();
  r.skip(1);  // primary exchange
  c.currency = r.read_string();
  c.local_symbol = r.read_string();
  c.trading_class = r.read_string();
  return c;
}

// Any other status counts as working, even an empty or differently cased one.
bool is_working(const GatewayOrder& order) {
  return order.status != "Filled" && order.status != "Cancelled" && order.status != "Inactive";
}

}  // namespace quorvane::sandbox::tws
