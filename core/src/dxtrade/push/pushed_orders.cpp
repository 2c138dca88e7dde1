#include "dxtrade/push/pushed_orders.hpp"

#include <nlohmann/json.hpp>
#include <optional>

#include "dxtrade/push/epoch_time_text.hpp"

namespace quorvane {

namespace {

// The first key of a JSON object in key order (keys sorted as text).
std::optional<std::string> first_key(const RawJson& value) {
  const nlohmann::json parsed = nlohmann::json::parse(value.text, nullptr, false);
  if (!parsed.is_object() || parsed.empty()) {
    return std::nullopt;
  }
  return parsed.begin().key();
}

void normalise(Order& order, const std::string& account_text) {
  if (!order.account && !account_text.empty()) {
    order.account = account_text;
  }
  if (!order.instrument && order.instruments) {
    order.instrument = first_key(*order.instruments);
  }
  if (!order.side && order.quantity) {
    order.side = *order.quantity >= 0 ? "BUY" : "SELL";
  }
  if (!order.tif) {
    order.tif = order.timeInForce;
  }
  if (!order.issueTime && order.createdTime) {
    order.issueTime = format_epoch_ms(*order.createdTime);
  }
  if (!order.transactionTime && (order.lastFillTime || order.modifiedTime)) {
    order.transactionTime =
        format_epoch_ms(order.lastFillTime ? *order.lastFillTime : *order.modifiedTime);
  }
}

}  // namespace

void normalise_pushed_orders(std::vector<Order>& orders, const std::string& account_text) {
  for (Order& order : orders) {
    normalise(order, account_text);
  }
}

}  // namespace quorvane
