#include "dxtrade/push/pushed_orders.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "dxtrade/push/epoch_time_text.hpp"
#include "models/json_cursor.hpp"

namespace quorvane {

namespace {

// The first key of a JSON object in key order (keys sorted as text). Read
// with the cursor, without a document, wherever it can; a big account's
// listing asks this of every order.
std::optional<std::string> first_key(const RawJson& value) {
  JsonCursor cursor(value.text);
  if (cursor.enter('{')) {
    std::optional<std::string_view> first;
    do {
      const auto key = cursor.key();
      if (!key || !cursor.value_extent()) {
        first.reset();
        break;
      }
      if (!first || *key < *first) {
        first = key;
      }
    } while (cursor.take(','));
    if (first && cursor.leave('}') && cursor.at_end()) {
      return std::string(*first);
    }
  }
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
