#include "dxtrade/auth/account_switch.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <cstdio>

#include "dxtrade/auth/browser_headers.hpp"
#include "text/percent_encoding.hpp"
#include "text/terminal_text.hpp"
#include "text/utf8.hpp"

namespace quorvane {

namespace {

constexpr std::size_t kReplyShown = 200;

}  // namespace

Result<SwitchAnswer> post_account_switch(HttpClient& agent, const std::string& base_url,
                                         const std::string& csrf_token,
                                         const std::string& account_id, CookieMap& cookie_jar) {
  HttpRequest request;
  request.method = HttpMethod::Post;
  request.url =
      base_url + "/api/accounts/switch?accountId=" + percent_encode_query_value(account_id);
  request.headers = switch_headers(base_url, csrf_token, cookie_header(cookie_jar));
  auto reply = agent.send(request);
  if (!reply) {
    return std::move(reply).error();
  }
  store_set_cookies(cookie_jar, *reply);
  // Always written: the user sees what the platform answered even before the failure line.
  if (reply->status >= 400) {
    fmt::print(stderr, "[auth] switch_account got {} for account {}: {}\n", reply->status,
               terminal_text(account_id), terminal_text(reply->body));
  }
  return SwitchAnswer{reply->status, std::move(reply->body)};
}

BrokerError switch_failure(const std::string& account_id, const SwitchAnswer& answer) {
  return BrokerError::http(fmt::format("account {} could not be made current: {} {}", account_id,
                                       answer.status, utf8_prefix(answer.body, kReplyShown)));
}

}  // namespace quorvane
