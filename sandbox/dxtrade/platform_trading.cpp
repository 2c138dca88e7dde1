// Orders, positions and the order history of the sandbox platform.
#include <fmt/format.h>

#include <cmath>

#include "dxtrade/platform.hpp"
#include "dxtrade/request_values.hpp"

namespace quorvane::sandbox::dxtrade {

namespace {

using nlohmann::json;

// The fields of an order body that the platform acts on.
struct OrderBody {
  // Filled by read_order_body from the JSON body and shared by order_precheck and place_order, so
  // both apply the same rules to a body.
  std::string account_id;
  std::string symbol;
  // Taken from the first leg; "OPENING" when the leg gives none.
  std::string position_effect;
  std::string side;
  std::string type;
  std::string time_in_force;
  // Echoed in the reply and stored as the order's clientOrderId; empty when the body has none.
  std::string request_id;
  // Keeps the sign the client sent. Order values and the filled and remaining quantities use its
  // magnitude instead.
  double quantity = 0;
  // Empty when limitPrice is absent or not a number; pricing then falls back to market_price.
  std::optional<double> limit_price;
  std::optional<double> stop_price;
};

// Both callers test this before they look up the account, so a stop order without its trigger gets
// the 400 even if the account is unknown too.
bool needs_stop_price(const std::string& type) {
  return type == "STOP" || type == "STOP_LIMIT";
}

// Returns nothing when a required field is missing or has the wrong type, which the callers turn
// into bad_order. The values of side, type and time in force are not checked against a list; they
// pass through as text.
std::optional<OrderBody> read_order_body(const HttpRequest& request) {
  const auto body = json_object_body(request);
  if (!body) {
    return std::nullopt;
  }
  const auto legs = body->find("legs");
  const auto quantity = body->find("quantity");
  // The tests run left to right, so legs->at(0) is reached only for a non-empty array. Further
  // legs are ignored, and the quantity comes from the order itself, not from the leg.
  if (legs == body->end() || !legs->is_array() || legs->empty() || !legs->at(0).is_object() ||
      quantity == body->end() || !quantity->is_number()) {
    return std::nullopt;
  }
  const json& leg = legs->at(0);
  OrderBody order;
  auto account_id = string_member(*body, "accountId");
  auto symbol = string_member(leg, "symbol");
  auto side = string_member(*body, "orderSide");
  auto type = string_member(*body, "orderType");
  auto time_in_force = string_member(*body, "timeInForce");
  if (!account_id || !symbol || !side || !type || !time_in_force) {
    return std::nullopt;
  }
  order.account_id = std::move(*account_id);
  order.symbol = std::move(*symbol);
  order.side = std::move(*side);
  order.type = std::move(*type);
  order.time_in_force = std::move(*time_in_force);
  order.position_effect = string_member(leg, "positionEffect").value_or("OPENING");
  order.request_id = string_member(*body, "requestId").value_or("");
  order.quantity = quantity->get<double>();
  // A limitPrice that is null or not a number is treated as absent, unlike stopPrice below, which
  // makes the whole body unreadable.
  if (const auto limit = body->find("limitPrice"); limit != body->end() && limit->is_number()) {
    order.limit_price = limit->get<double>();
  }
  // A stopPrice that is present must be a number, whatever the order type; even an explicit null
  // refuses the body.
  if (const auto stop = body->find("stopPrice"); stop != body->end()) {
    if (!stop->is_number()) {
      return std::nullopt;
    }
    order.stop_price = stop->get<double>();
  }
  return order;
}

HttpReply bad_order() {
  return error_reply(400, "BAD_REQUEST",
                     "order with accountId, legs[0].symbol, quantity, "
                     "orderSide, orderType and timeInForce expected");
}

// A stop order without its trigger is refused, as the platform cannot
// execute it as meant.
HttpReply missing_stop_price(const OrderBody& order) {
  return error_reply(400, "BAD_REQUEST",
                     fmt::format("stopPrice expected for {} orders", order.type));
}

HttpReply unknown_account(const std::string& id) {
  return error_reply(404, "ACCOUNT_NOT_FOUND", fmt::format("No account {}", id));
}

// The orders of the window: those created inside it, and those without a
// numeric creation time.
json orders_in_window(const json& orders, std::int64_t from, std::int64_t to) {
  json chosen = json::array();
  for (const auto& order : orders) {
    // For an entry that is not an object, end() is a mere placeholder. The first test of the
    // condition below short-circuits before it could be dereferenced.
    const auto created = order.is_object() ? order.find("createdTime") : order.end();
    // Both bounds are inclusive: with from 1000 and to 2000, orders created at 1000 and at 2000
    // are kept. A floating-point createdTime is not an integer, so such an order is kept whatever
    // its time.
    if (!order.is_object() || created == order.end() || !created->is_number_integer() ||
        (created->get<std::int64_t>() >= from && created->get<std::int64_t>() <= to)) {
      chosen.push_back(order);
    }
  }
  return chosen;
}

}  // namespace

double Platform::market_price(const std::string& symbol) const {
  // The first quote that has both the symbol and a numeric markPrice wins; a matching quote
  // without a usable price is passed over and the search goes on.
  for (const auto& quote : scenario_.quotes) {
    if (quote.is_object() && quote.value("symbol", json()) == symbol &&
        quote.value("markPrice", json()).is_number()) {
      return quote["markPrice"].get<double>();
    }
  }
  return 0;
}

// Call this after the account has been changed and before the reply is returned, since it works on
// the reply itself. With TradingFollowUp::Nothing the change to the account stays in place and
// just the push is left out.
void Platform::push_trading_change(HttpReply& reply, const std::string& session_id,
                                   const PushMessage& message) {
  if (scenario_.after_trading_reply != TradingFollowUp::Nothing) {
    push_after(reply, session_id, {message});
  }
}

HttpReply Platform::order_precheck(const HttpRequest& request) {
  const auto order = read_order_body(request);
  if (!order) {
    return bad_order();
  }
  if (needs_stop_price(order->type) && !order->stop_price) {
    return missing_stop_price(*order);
  }
  const ScenarioAccount* target = account(order->account_id);
  if (!target) {
    return unknown_account(order->account_id);
  }
  // A STOP order without a limit is valued at the market price, not at its stop price. Without a
  // quote the price is 0, and so are the order value and the margin.
  const double price = order->limit_price.value_or(market_price(order->symbol));
  const double value = std::fabs(order->quantity) * price;
  // Metrics that are missing or not numeric count as zero funds, so availableFundsAfter can go
  // negative.
  const double funds = target->metrics.is_object() && target->metrics.contains("availableFunds") &&
                               target->metrics["availableFunds"].is_number()
                           ? target->metrics["availableFunds"].get<double>()
                           : 0.0;
  // The margin is a quarter of the order value. For a quantity of -100 at a limit of 20, the value
  // is 2000 and the margin change 500; funds of 10000 become 9500. Nothing is stored, and a
  // shortfall does not refuse the precheck.
  return json_reply(200, json{{"accountId", target->wire.at("id")},
                              {"orderValue", value},
                              {"initialMarginChange", value * 0.25},
                              {"availableFundsBefore", funds},
                              {"availableFundsAfter", funds - value * 0.25},
                              {"commission", 1.0}}
                             .dump());
}

HttpReply Platform::place_order(const HttpRequest& request, const std::string& session_id) {
  const auto order = read_order_body(request);
  if (!order) {
    return bad_order();
  }
  if (needs_stop_price(order->type) && !order->stop_price) {
    return missing_stop_price(*order);
  }
  ScenarioAccount* target = account(order->account_id);
  if (!target) {
    return unknown_account(order->account_id);
  }
  // Drawn after the checks above, so a refused request uses up no id.
  const long order_id = next_order_id_++;
  const std::int64_t now = now_ms();
  const json* known = instrument(order->symbol);
  // The platform takes every well-formed order and rejects an unknown
  // instrument afterwards, on the push stream.
  const bool rejected = known == nullptr;
  // A rejected order has nothing left to execute. Otherwise the remainder is a magnitude: a
  // quantity of -50 leaves 50.
  const double remaining = rejected ? 0.0 : std::fabs(order->quantity);
  json leg = {{"instrument", order->symbol},
              {"positionEffect", order->position_effect},
              {"legRatio", 1},
              {"quantity", order->quantity},
              {"filledQuantity", 0},
              {"remainingQuantity", remaining}};
  // The order starts its own chain: orderChainId equals orderId, and cancel_order finds it by that
  // value. A rejected order is final from the start, so a later cancel gets the 409.
  json placed = {{"account", target->id},
                 {"orderId", order_id},
                 {"orderCode", fmt::format("O-{}", order_id)},
                 {"version", 1},
                 {"clientOrderId", order->request_id},
                 {"actionCode", "NEW"},
                 {"legCount", 1},
                 {"type", order->type},
                 {"status", rejected ? "REJECTED" : "WORKING"},
                 {"finalStatus", rejected},
                 {"timeInForce", order->time_in_force},
                 {"orderChainId", order_id},
                 {"legs", json::array({leg})},
                 {"quantity", order->quantity},
                 {"filledQuantity", 0},
                 {"remainingQuantity", remaining},
                 {"createdTime", now},
                 {"modifiedTime", now}};
  if (known) {
    placed["instruments"] = {{order->symbol, {{"id", known->value("id", json())}}}};
  }
  // The leg was copied into placed above, so its price has to be set through placed["legs"][0]; a
  // change to the local leg would be lost.
  if (order->limit_price) {
    placed["limitPrice"] = *order->limit_price;
    placed["legs"][0]["price"] = *order->limit_price;
  }
  if (order->stop_price) {
    placed["stopPrice"] = *order->stop_price;
    // With both prices the leg keeps the limit: stop 9.5 and limit 9.4 give a leg price of 9.4,
    // while a stop of 9.5 alone gives 9.5.
    if (!order->limit_price) {
      placed["legs"][0]["price"] = *order->stop_price;  // a stop order's one price
    }
  }
  // Fills the whole order at once, at its limit or else at the market price. Stop orders are
  // filled the same way, without waiting for their trigger.
  if (!rejected && scenario_.after_trading_reply == TradingFollowUp::Fill) {
    const double price = order->limit_price.value_or(market_price(order->symbol));
    // The order and its leg carry the same fill fields, so both are updated to stay in agreement.
    for (json* filled : {&placed, &placed["legs"][0]}) {
      (*filled)["filledQuantity"] = std::fabs(order->quantity);
      (*filled)["remainingQuantity"] = 0;
      (*filled)["averagePrice"] = price;
    }
    placed["status"] = "FILLED";
    placed["finalStatus"] = true;
  }
  // Rejected orders are stored too, because the client learns of the rejection from the push
  // below, while the HTTP reply is a 200 with the order id.
  target->orders.push_back(std::move(placed));
  HttpReply reply =
      json_reply(200, json{{"orderId", order_id}, {"requestId", order->request_id}}.dump());
  // The push carries the account's whole order list, not just the new order, so it must follow the
  // push_back.
  push_trading_change(reply, session_id, envelope("ORDERS", target->wire.at("id"), target->orders));
  return reply;
}

HttpReply Platform::cancel_order(const HttpRequest& request, const std::string& session_id) {
  const std::string account_id = request.query_value("accountId").value_or("");
  const std::string chain = request.query_value("orderChainId").value_or("");
  ScenarioAccount* target = account(account_id);
  if (!target) {
    return unknown_account(account_id);
  }
  // The first order of the chain decides the outcome: if it is final the request is refused, and
  // later entries are not looked at.
  for (auto& order : target->orders) {
    if (!order.is_object()) {
      continue;
    }
    // Orders without an orderChainId are matched by their orderId. The id is compared as text
    // because the query parameter is text.
    const json& chain_id =
        order.contains("orderChainId") ? order["orderChainId"] : order.value("orderId", json());
    if (chain_id.is_null() || id_text(chain_id) != chain) {
      continue;
    }
    // An order without a finalStatus counts as still open.
    if (order.value("finalStatus", false)) {
      return error_reply(409, "ORDER_FINAL", fmt::format("Order chain {} is final", chain));
    }
    order["status"] = "CANCELED";
    order["finalStatus"] = true;
    order["actionCode"] = "CANCEL";
    // A missing version counts as 1, so the cancelled order then becomes version 2.
    order["version"] = order.value("version", 1) + 1;
    order["modifiedTime"] = now_ms();
    HttpReply reply = json_reply(200, json{{"orderChainId", chain}}.dump());
    push_trading_change(reply, session_id,
                        envelope("ORDERS", target->wire.at("id"), target->orders));
    return reply;
  }
  return error_reply(404, "ORDER_NOT_FOUND", fmt::format("No order chain {}", chain));
}

HttpReply Platform::close_position(const HttpRequest& request, const std::string& session_id) {
  const auto body = json_object_body(request);
  // The default iterator merely fills the other branch; the test of !body below comes first, so it
  // is not compared or dereferenced.
  const auto key = body ? body->find("positionKey") : json::const_iterator();
  if (!body || key == body->end() || !key->is_object() || !string_member(*key, "positionCode")) {
    return error_reply(400, "BAD_REQUEST", "positionKey with positionCode expected");
  }
  const std::string code = *string_member(*key, "positionCode");
  // Without an accountId in the key, the position is looked for in the current account of the
  // session's user.
  const std::string account_id =
      string_member(*key, "accountId").value_or(current_account_[sessions_[session_id].username]);
  ScenarioAccount* target = account(account_id);
  if (!target) {
    return unknown_account(account_id);
  }
  auto& positions = target->positions;
  for (auto position = positions.begin(); position != positions.end(); ++position) {
    const json* position_key = position->is_object() && position->contains("positionKey")
                                   ? &(*position)["positionKey"]
                                   : nullptr;
    if (position_key && position_key->is_object() &&
        string_member(*position_key, "positionCode") == code) {
      // Removes the whole position, without recording an order for it. The erase invalidates the
      // loop's iterator, so the function must return from here and not continue the loop.
      positions.erase(position);
      HttpReply reply = json_reply(
          200, json{{"requestId", string_member(*body, "requestId").value_or("")}}.dump());
      push_trading_change(reply, session_id,
                          envelope("POSITIONS", target->wire.at("id"), positions));
      return reply;
    }
  }
  return error_reply(404, "POSITION_NOT_FOUND", fmt::format("No position {}", code));
}

// The reply body is an empty object in each accepted case; the orders themselves travel over the
// push connection.
HttpReply Platform::order_history(const HttpRequest& request, const std::string& session_id) {
  const auto from = integer_query(request, "from");
  const auto to = integer_query(request, "to");
  if (!from || !to || *from > *to) {
    return error_reply(400, "BAD_REQUEST", "from and to (epoch milliseconds) expected");
  }
  HttpReply reply = json_reply(200, "{}");
  const HistorySettings& history = scenario_.history;
  switch (history.follow_up) {
    case HistoryFollowUp::Nothing:
      return reply;
    case HistoryFollowUp::Close:
      // An empty message list with a close mode ends the push connections without sending any
      // orders.
      push_after(reply, session_id, {}, CloseMode::Frame);
      return reply;
    case HistoryFollowUp::Drop:
      push_after(reply, session_id, {}, CloseMode::Drop);
      return reply;
    case HistoryFollowUp::Orders:
      break;
  }
  const ScenarioAccount* current = account(current_account_[sessions_[session_id].username]);
  // The account id is null in the messages when the session has no known current account.
  const json account_id = current ? current->wire.at("id") : json();
  const json orders = orders_in_window(history.orders, *from, *to);
  // A setting of zero or less puts the whole window into one message.
  const std::size_t per_push = history.orders_per_push > 0
                                   ? static_cast<std::size_t>(history.orders_per_push)
                                   : std::max<std::size_t>(orders.size(), 1);
  std::vector<PushMessage> messages;
  std::size_t next = 0;
  // The body runs at least once, so an empty window still yields one message with an empty list,
  // which tells the client that the answer has arrived. Five orders at two per push give messages
  // of 2, 2 and 1.
  do {
    json chunk = json::array();
    for (; next < orders.size() && chunk.size() < per_push; ++next) {
      chunk.push_back(orders[next]);
    }
    messages.push_back(envelope("ORDERS", account_id, chunk));
  } while (next < orders.size());
  push_after(reply, session_id, messages);
  return reply;
}

}  // namespace quorvane::sandbox::dxtrade
