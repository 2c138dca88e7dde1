// The order-history request and the three short-locate requests of
// DxTradeBroker. Their data arrives later on the push stream.
#include <fmt/format.h>

#include <cstdio>

#include "debug/debug_switch.hpp"
#include "dxtrade/auth/http_failure.hpp"
#include "dxtrade/dxtrade_broker.hpp"
#include "dxtrade/rest_exchange.hpp"
#include "text/percent_encoding.hpp"

namespace quorvane {

namespace {

bool debug_on() {
  return debug_enabled(DebugArea::Rest);
}

// The texts of one short-locate request.
struct LocateRequest {
  std::string url;
  const char* post_suffix;  // after "[sls] POST {url}"
  const char* failed_line;  // "[sls] {failed_line}: {error}"
  const char* error_text;   // "{error_text}: {error}"
};

// POSTs the request with an empty body; a failure is an Http error with the
// client's description (the reply body is not part of it).
Result<HttpResponse> post_locate_request(DxTradeBroker& broker, const LocateRequest& request) {
  if (debug_on()) {
    fmt::print(stderr, "[sls] POST {}{}\n", request.url, request.post_suffix);
  }
  auto reply = send_xhr(broker, HttpMethod::Post, request.url);
  if (const auto failure = failure_description(reply)) {
    if (debug_on()) {
      fmt::print(stderr, "[sls] {}: {}\n", request.failed_line, *failure);
    }
    return BrokerError::http(fmt::format("{}: {}", request.error_text, *failure));
  }
  return reply;
}

Result<void> without_reply(Result<HttpResponse> exchange) {
  if (!exchange) {
    return std::move(exchange).error();
  }
  return {};
}

std::string account_query(const std::optional<std::string>& account_id) {
  return "?accountId=" + percent_encode_query_value(account_id.value_or(""));
}

}  // namespace

// A refused or unanswered request is an error: the caller would otherwise
// wait for orders that will never be pushed.
Result<void> DxTradeBroker::request_order_history(std::int64_t from_ms, std::int64_t to_ms) {
  const std::string url =
      fmt::format("{}/api/orders/historyToOrders?from={}&to={}", base_url_, from_ms, to_ms);
  if (debug_on()) {
    fmt::print(stderr, "[orders] POST {}\n", url);
  }
  const auto reply = send_xhr(*this, HttpMethod::Post, url);
  if (const auto failure = failure_description(reply)) {
    if (debug_on()) {
      fmt::print(stderr, "[orders] historyToOrders failed: {}\n", *failure);
    }
    return BrokerError::http(*failure);
  }
  if (debug_on()) {
    fmt::print(stderr, "[orders] historyToOrders request accepted\n");
  }
  return {};
}

Result<void> DxTradeBroker::request_short_locate(const std::string& symbol, std::int64_t quantity) {
  const LocateRequest request{
      fmt::format("{}/api/shortlocate/issue{}&symbol={}&quantity={}", base_url_,
                  account_query(trading_account()), percent_encode_query_value(symbol), quantity),
      "", "issue failed", "Short locate issue failed"};
  auto reply = post_locate_request(*this, request);
  if (!reply) {
    return std::move(reply).error();
  }
  if (debug_on()) {
    fmt::print(stderr, "[sls] issue response: {}\n", quoted_reply(reply->body));
  }
  return {};
}

Result<void> DxTradeBroker::accept_short_locate(const std::string& short_locate_order_id) {
  return without_reply(
      post_locate_request(*this, {fmt::format("{}/api/shortlocate/accept{}&shortLocateOrderId={}",
                                              base_url_, account_query(trading_account()),
                                              percent_encode_query_value(short_locate_order_id)),
                                  " (accept)", "accept failed", "Short locate accept failed"}));
}

Result<void> DxTradeBroker::decline_short_locate(const std::string& locate_id) {
  return without_reply(post_locate_request(
      *this, {fmt::format("{}/api/shortlocate/decline{}&locateId={}", base_url_,
                          account_query(trading_account()), percent_encode_query_value(locate_id)),
              " (decline)", "decline failed", "Short locate decline failed"}));
}

}  // namespace quorvane
