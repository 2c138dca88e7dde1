/*
 * Draws the line between success and failure of an exchange at status 400, as an error to pass on
 * or as text for the caller's own message.
 */
#include "dxtrade/auth/http_failure.hpp"

#include <fmt/format.h>

namespace quorvane {

BrokerError map_http_failure(const HttpResponse& failed) {
  return BrokerError::http(
      fmt::format("HTTP {} from {}: {}", failed.status, failed.url, failed.body));
}

Result<HttpResponse> require_success(Result<HttpResponse> exchange) {
  // An exchange without an answer keeps its own error; 399 passes, 400 does not.
  if (exchange.ok() && exchange->status >= 400) {
    return map_http_failure(*exchange);
  }
  return exchange;
}

std::optional<std::string> failure_description(const Result<HttpResponse>& exchange) {
  if (!exchange) {
    return exchange.error().message();
  }
  if (exchange->status >= 400) {
    return fmt::format("HTTP status {} from {}", exchange->status, exchange->url);
  }
  return std::nullopt;
}

}  // namespace quorvane
