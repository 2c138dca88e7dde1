/*
 * Sends the session's REST requests and reduces each outcome to the reply's text or an error, with
 * a shortened form for diagnostic lines.
 */
#include "dxtrade/rest_exchange.hpp"

#include "dxtrade/auth/http_failure.hpp"
#include "text/terminal_text.hpp"
#include "text/utf8.hpp"

namespace quorvane {

namespace {

constexpr std::size_t kQuotedReplyChars = 500;

}  // namespace

Result<HttpResponse> send_xhr(DxTradeBroker& broker, HttpMethod method, std::string url,
                              std::string body) {
  return broker.agent().send({method, std::move(url), xhr_headers(broker), std::move(body)});
}

Result<std::string> reply_text(Result<HttpResponse> exchange) {
  auto answer = require_success(std::move(exchange));
  if (!answer) {
    return std::move(answer).error();
  }
  return std::move(answer->body);
}

std::string quoted_reply(std::string_view body) {
  // The cut comes first, so the limit counts characters of the reply, not of what terminal_text
  // returns.
  return terminal_text(utf8_prefix(body, kQuotedReplyChars));
}

}  // namespace quorvane
