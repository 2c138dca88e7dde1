// Short locates on the sandbox platform: an issued locate is priced and
// offered at once; accepting fills it, declining ends it.
#include <fmt/format.h>

#include "dxtrade/platform.hpp"
#include "dxtrade/request_values.hpp"

namespace quorvane::sandbox::dxtrade {

namespace {

using nlohmann::json;

// Short locates are kept as JSON records in locates_, keyed by the order id as text, and a
// record's state decides what may still be done with it. Issuing stores a record that is already
// offered at a fixed price per share; accepting or declining finds it through offered_locate,
// changes it in place and so ends the offer. The HTTP replies carry little: the new states travel
// over the session's push connections, through push_after, once the reply is written.
constexpr double kOfferPricePerShare = 0.02;
constexpr std::int64_t kOfferLifetimeMs = 120000;
constexpr const char* kOfferedState = "LOCATE_OFFER_RECEIVED";

// The payload is an array of one record, and the account id is read from that record, so accountId
// must be set before the record is wrapped.
PushMessage locate_order_message(const json& locate) {
  return envelope("SHORT_LOCATE_ORDER", locate.at("accountId"), json::array({locate}));
}

}  // namespace

HttpReply Platform::issue_locate(const HttpRequest& request, const std::string& session_id) {
  const std::string account_id = request.query_value("accountId").value_or("");
  const std::string symbol = request.query_value("symbol").value_or("");
  const auto quantity = integer_query(request, "quantity");
  const ScenarioAccount* target = account(account_id);
  if (!target) {
    return error_reply(404, "ACCOUNT_NOT_FOUND", fmt::format("No account {}", account_id));
  }
  if (symbol.empty() || !quantity || *quantity <= 0) {
    return error_reply(400, "BAD_REQUEST", "symbol and a positive quantity expected");
  }
  // Taken after the checks, so a refused request uses up no id.
  const long id = next_locate_id_++;
  const std::int64_t now = now_ms();
  json inquired = {{"orderId", id},
                   {"accountId", target->id},
                   {"accountCode", target->wire.value("accountCode", target->id)},
                   {"createdTime", now},
                   {"state", "PRICE_INQUIRED"},
                   {"symbol", symbol},
                   {"requestedQuantity", *quantity}};
  // A separate copy, so inquired keeps its first state and the push can show both steps in order:
  // the inquiry, then the offer.
  json offered = inquired;
  offered["state"] = kOfferedState;
  offered["offerQuantity"] = *quantity;
  offered["offerPrice"] = kOfferPricePerShare;
  // A quantity of 500 gives 500 * 0.02 = 10.
  offered["totalPrice"] = static_cast<double>(*quantity) * kOfferPricePerShare;
  offered["provider"] = "SANDBOX-LOCATES";
  // A point in time in milliseconds, not a duration: with now at 1000000 it is 1120000.
  offered["expiresIn"] = now + kOfferLifetimeMs;
  locates_[std::to_string(id)] = offered;
  HttpReply reply = json_reply(200, json{{"shortLocateOrderId", id}}.dump());
  push_after(reply, session_id, {locate_order_message(inquired), locate_order_message(offered)});
  return reply;
}

std::variant<json*, HttpReply> Platform::offered_locate(const HttpRequest& request,
                                                        const char* id_parameter) {
  const std::string account_id = request.query_value("accountId").value_or("");
  const std::string id = request.query_value(id_parameter).value_or("");
  const auto found = locates_.find(id);
  // A locate of another account gets the same 404 as an unknown id.
  if (found == locates_.end() || found->second.at("accountId") != account_id) {
    return error_reply(404, "LOCATE_NOT_FOUND",
                       fmt::format("No short locate {} for account {}", id, account_id));
  }
  // Accepting and declining both move the state on, so a second answer to the same offer ends here
  // with 409.
  if (found->second.at("state") != kOfferedState) {
    return error_reply(409, "LOCATE_NOT_OFFERED",
                       fmt::format("Short locate {} has no open offer", id));
  }
  // Points into the map, so callers change the stored record itself; the pointer holds as long as
  // that entry is not erased.
  return &found->second;
}

HttpReply Platform::accept_locate(const HttpRequest& request, const std::string& session_id) {
  auto found = offered_locate(request, "shortLocateOrderId");
  if (auto* refusal = std::get_if<HttpReply>(&found)) {
    return *refusal;
  }
  json& locate = *std::get<json*>(found);
  locate["state"] = "LOCATE_OFFER_ACCEPTED";
  // Copied before the fill overwrites the state, so the push reports the acceptance and then the
  // fill.
  const json accepted = locate;
  locate["state"] = "LOCATE_FILLED";
  locate["filledQuantity"] = locate["offerQuantity"];
  locate["fillPrice"] = locate["offerPrice"];
  HttpReply reply = json_reply(200, "{}");
  push_after(reply, session_id, {locate_order_message(accepted), locate_order_message(locate)});
  return reply;
}

HttpReply Platform::decline_locate(const HttpRequest& request, const std::string& session_id) {
  auto found = offered_locate(request, "locateId");
  if (auto* refusal = std::get_if<HttpReply>(&found)) {
    return *refusal;
  }
  json& locate = *std::get<json*>(found);
  // The order form has no declined state; the platform reports it as a
  // status update of the locate.
  locate["state"] = "DECLINED";
  // Unlike the order records, this update carries the id as text and is not wrapped in an array.
  const json update = {{"id", std::to_string(locate.at("orderId").get<long>())},
                       {"status", "DECLINED"},
                       {"symbol", locate.at("symbol")},
                       {"requestedQuantity", locate.at("requestedQuantity")}};
  HttpReply reply = json_reply(200, "{}");
  push_after(reply, session_id, {envelope("SHORT_LOCATE_STATUS", locate.at("accountId"), update)});
  return reply;
}

}  // namespace quorvane::sandbox::dxtrade
