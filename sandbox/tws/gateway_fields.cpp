#include "tws/gateway_fields.hpp"

#include "tws/wire.hpp"

namespace quorvane::sandbox::tws {

int field_int(const std::vector<std::string>& fields, std::size_t index, int fallback) {
  if (index >= fields.size()) {
    return fallback;
  }
  ::tws::FieldReader reader(fields[index] + '\0');
  const int value = reader.read_int();
  return reader.ok() ? value : fallback;
}

bool is_working(const GatewayOrder& order) {
  return order.status != "Filled" && order.status != "Cancelled" && order.status != "Inactive";
}

}  // namespace quorvane::sandbox::tws
