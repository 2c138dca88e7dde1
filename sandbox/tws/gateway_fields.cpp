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

bool is_working(const GatewayOrder& order) {
  return order.status != "Filled" && order.status != "Cancelled" && order.status != "Inactive";
}

}  // namespace quorvane::sandbox::tws
