/*
 * Sends the request that selects an account, with the cookies the jar holds at that moment, and
 * puts the reply's cookies back into the same jar.
 */
#include "dxtrade/auth/account_switch.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "dxtrade/auth/browser_headers.hpp"
#include "text/percent_encoding.hpp"

namespace quorvane {

Result<void> post_account_switch(HttpClient& agent, const std::string& base_url,
                                 const std::string& csrf_token, const std::string& account_id,
                                 CookieMap& cookie_jar) {
  HttpRequest request;
  request.method = HttpMethod::Post;
  // Encoding keeps an "&" or "#" in the id from ending the query value.
  request.url =
      base_url + "/api/accounts/switch?accountId=" + percent_encode_query_value(account_id);
  request.headers = switch_headers(base_url, csrf_token, cookie_header(cookie_jar));
  auto reply = agent.send(request);
  if (!reply) {
    return std::move(reply).error();
  }
  // Stored before the status test, so cookies that arrive with an error reply are kept too.
  store_set_cookies(cookie_jar, *reply);
  if (reply->status >= 400) {
    fmt::print(stderr, "[auth] switch_account got {} for account {}: {}\n", reply->status,
               account_id, reply->body);
  }
  return {};
}

}  // namespace quorvane
