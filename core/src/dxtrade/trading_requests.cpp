// The trading operations of DxTradeBroker: place, cancel, close.
#include <fmt/format.h>

#include <cstdio>

#include "dxtrade/auth/http_failure.hpp"
#include "dxtrade/dxtrade_broker.hpp"
#include "dxtrade/order_documents.hpp"
#include "dxtrade/request_id.hpp"
#include "dxtrade/rest_exchange.hpp"
#include "net/random_uuid.hpp"
#include "text/percent_encoding.hpp"

namespace quorvane {

namespace {

// The body text of an order; a text that cannot be written as JSON (invalid
// UTF-8) still leaves a body to send, as the web client does.
std::string order_body(const nlohmann::json& document) {
  try {
    return document.dump();
  } catch (const nlohmann::json::exception& error) {
    return fmt::format("<serialize error: {}>", error.what());
  }
}

// The platform answers a placement with the order's id; a reply without a
// readable one still means the order was taken.
std::optional<std::string> order_id_in_reply(const std::string& reply) {
  const auto document = nlohmann::json::parse(reply, nullptr, false);
  if (!document.is_object()) {
    return std::nullopt;
  }
  const auto id = document.find("orderId");
  if (id == document.end()) {
    return std::nullopt;
  }
  if (id->is_string()) {
    return id->get<std::string>();
  }
  if (id->is_number_integer()) {
    return id->dump();
  }
  return std::nullopt;
}

}  // namespace

// The order endpoints take one order at a time, with no attached orders,
// and have no trailing stop: half a bracket or a stop at a fixed price would
// not be the order the user asked for.
Result<void> DxTradeBroker::check_ticket(const OrderTicket& ticket) const {
  if (ticket.exits.any()) {
    return BrokerError::config(
        "Take-profit and stop-loss orders are not offered on DXtrade: place the exit orders "
        "separately once the entry has filled");
  }
  if (ticket.order_type == "TRAIL" || ticket.trail_amount || ticket.trail_percent) {
    return BrokerError::config("Trailing stop orders are not offered on DXtrade");
  }
  if ((ticket.order_type == "STOP" || ticket.order_type == "STOP_LIMIT") && !ticket.stop_price) {
    return BrokerError::config(fmt::format("Stop price required for {} orders", ticket.order_type));
  }
  return {};
}

// Nothing is cancelled and placed anew in the user's place: the order could
// fill in between, and the new one would be another order.
Result<OrderReceipt> DxTradeBroker::modify_order(const std::string&, const OrderChange&) {
  return BrokerError::config(
      "Changing an order is not offered on DXtrade: cancel it and place a new one");
}

// The four "[order]" lines are written whatever the diagnostic switch says:
// they are the only trace of what was sent to the platform.
Result<OrderReceipt> DxTradeBroker::submit_order(const OrderTicket& ticket) {
  // Only what the ticket adds to place_order's arguments is refused here, so
  // that place_order sends every order type as it is given.
  if (ticket.exits.any() || ticket.trail_amount || ticket.trail_percent) {
    return check_ticket(ticket).error();
  }
  const std::string account = trading_account().value_or("");
  const std::string request_id = make_request_id(tracking_id_);
  const std::string body =
      order_body(order_document(ticket, account, request_id, default_stock_route_));
  fmt::print(stderr, "[order] payload: {}\n", body);

  const std::string precheck_url = base_url_ + "/api/prospectiveMetrics/orders/single";
  fmt::print(stderr, "[order] POST {} (pre-check)\n", precheck_url);
  const auto precheck = send_xhr(*this, HttpMethod::Post, precheck_url, body);
  if (const auto failure = failure_description(precheck)) {
    fmt::print(stderr, "[order] pre-check failed (continuing): {}\n", *failure);
  } else {
    fmt::print(stderr, "[order] pre-check response: {}\n", quoted_reply(precheck->body));
  }

  const std::string order_url = base_url_ + "/api/orders/single";
  fmt::print(stderr, "[order] POST {} (order)\n", order_url);
  auto reply = reply_text(send_xhr(*this, HttpMethod::Post, order_url, body));
  if (!reply) {
    return std::move(reply).error();
  }
  return OrderReceipt{*reply, order_id_in_reply(*reply), request_id, {}};
}

Result<OrderPreview> DxTradeBroker::preview_order(const OrderTicket& ticket) {
  const std::string body = order_body(order_document(
      ticket, trading_account().value_or(""), make_request_id(tracking_id_), default_stock_route_));
  auto reply = reply_text(
      send_xhr(*this, HttpMethod::Post, base_url_ + "/api/prospectiveMetrics/orders/single", body));
  if (!reply) {
    return std::move(reply).error();
  }
  OrderPreview preview;
  preview.reply = std::move(*reply);
  return preview;
}

// Order changes, rejections included, reach the program only as ORDERS
// pushes, which carry no reason.
std::optional<std::string> DxTradeBroker::order_refusal(const std::string&) const {
  return std::nullopt;
}

// The platform's answer says the request was taken; the order's status in
// the ORDERS pushes says whether it was cancelled.
Result<CancelReceipt> DxTradeBroker::request_cancel(const std::string& account_id,
                                                    const std::string& order_id) {
  auto reply = reply_text(send_xhr(
      *this, HttpMethod::Delete,
      base_url_ + "/api/orders/cancel?accountId=" + percent_encode_query_value(account_id) +
          "&orderChainId=" + percent_encode_query_value(order_id)));
  if (!reply) {
    return std::move(reply).error();
  }
  return CancelReceipt{std::move(*reply), std::nullopt};
}

Result<std::string> DxTradeBroker::close_position(const std::string& position_code,
                                                  const std::string& symbol) {
  const auto document =
      close_document(trading_account(), position_code, symbol, make_request_id(random_uuid_v4()));
  std::string body;
  try {
    body = document.dump();
  } catch (const nlohmann::json::exception& error) {
    return BrokerError::json(fmt::format("cannot write the close request: {}", error.what()));
  }
  return reply_text(send_xhr(*this, HttpMethod::Post, base_url_ + "/api/positions/close", body));
}

}  // namespace quorvane
