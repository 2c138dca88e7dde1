/*
 * Turns an order or a single leg into JSON text in two steps: a value tree is built field by
 * field, then serialized in the requested layout. The tree is an ordered_json, which keeps keys in
 * insertion order, so the sequence of assignments below is the member order of the output. Legs go
 * through the same builder whether written alone or inside an order, so both forms stay alike.
 */
#include "models/order_json_writer.hpp"

#include <nlohmann/json.hpp>

#include "models/json_or_null.hpp"

namespace quorvane {
namespace {

using OrderedJson = nlohmann::ordered_json;

// Json stands only in the return type of json_or_null and cannot be deduced; fixing it here lets
// overload resolution choose between std::optional and OptionalText by the argument alone.
template <typename T>
OrderedJson optional_value(const T& value) {
  return json_or_null<OrderedJson>(value);
}

OrderedJson leg_json(const OrderLeg& leg) {
  OrderedJson out = OrderedJson::object();
  out["instrument"] = optional_value(leg.instrument);
  out["positionEffect"] = optional_value(leg.positionEffect);
  out["price"] = optional_value(leg.price);
  out["legRatio"] = optional_value(leg.legRatio);
  out["quantity"] = optional_value(leg.quantity);
  out["filledQuantity"] = optional_value(leg.filledQuantity);
  out["remainingQuantity"] = optional_value(leg.remainingQuantity);
  out["averagePrice"] = optional_value(leg.averagePrice);
  return out;
}

// Absent legs give null, while a present but empty list gives [].
OrderedJson legs_json(const std::optional<std::vector<OrderLeg>>& legs) {
  if (!legs) {
    return nullptr;
  }
  // Starting from array() matters for the empty list: a default-constructed value is null and
  // would stay so when the loop adds nothing.
  OrderedJson out = OrderedJson::array();
  for (const OrderLeg& leg : *legs) {
    out.push_back(leg_json(leg));
  }
  return out;
}

OrderedJson order_json(const Order& order) {
  OrderedJson out = OrderedJson::object();
  out["account"] = optional_value(order.account);
  out["orderId"] = optional_value(order.orderId);
  out["orderCode"] = optional_value(order.orderCode);
  out["version"] = optional_value(order.version);
  out["clientOrderId"] = optional_value(order.clientOrderId);
  out["actionCode"] = optional_value(order.actionCode);
  out["legCount"] = optional_value(order.legCount);
  out["type"] = optional_value(order.type);
  out["instrument"] = optional_value(order.instrument);
  out["status"] = optional_value(order.status);
  out["finalStatus"] = optional_value(order.finalStatus);
  out["side"] = optional_value(order.side);
  out["tif"] = optional_value(order.tif);
  out["legs"] = legs_json(order.legs);
  out["issueTime"] = optional_value(order.issueTime);
  out["transactionTime"] = optional_value(order.transactionTime);
  out["orderChainId"] = optional_value(order.orderChainId);
  out["quantity"] = optional_value(order.quantity);
  out["limitPrice"] = optional_value(order.limitPrice);
  out["averagePrice"] = optional_value(order.averagePrice);
  out["filledQuantity"] = optional_value(order.filledQuantity);
  out["remainingQuantity"] = optional_value(order.remainingQuantity);
  out["timeInForce"] = optional_value(order.timeInForce);
  return out;
}

// Texts in records may hold invalid UTF-8 (filled by connectors, not only by
// the JSON reader); such bytes are replaced rather than thrown on.
std::string dump(const OrderedJson& value, JsonLayout layout) {
  // A negative indent makes the library write everything on one line; 2 breaks after each member.
  const int indent = layout == JsonLayout::Pretty ? 2 : -1;
  return value.dump(indent, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace

std::string write_order_json(const Order& order, JsonLayout layout) {
  return dump(order_json(order), layout);
}

std::string write_order_leg_json(const OrderLeg& leg, JsonLayout layout) {
  return dump(leg_json(leg), layout);
}

}  // namespace quorvane
