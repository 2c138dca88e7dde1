/*
 * Performs the two HTTP steps that begin a web session, with a cookie map owned by the caller
 * linking them. load_start_page fills the map from the page's answer; log_in sends those cookies
 * along with the credentials and then adds the ones its reply sets. A failed exchange returns
 * early and leaves the map as it was.
 */
#include "dxtrade/auth/login.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "dxtrade/auth/browser_headers.hpp"
#include "dxtrade/auth/http_failure.hpp"
#include "dxtrade/auth/login_answers.hpp"

namespace quorvane {

Result<std::string> load_start_page(HttpClient& agent, const std::string& base_url,
                                    CookieMap& cookie_jar) {
  auto page = require_success(agent.send({HttpMethod::Get, base_url, navigation_headers(), {}}));
  if (!page) {
    return std::move(page).error();
  }
  store_set_cookies(cookie_jar, *page);
  return std::move(page->body);
}

Result<void> log_in(HttpClient& agent, const std::string& base_url, const std::string& username,
                    const std::string& password, CookieMap& cookie_jar) {
  const nlohmann::json body = {{"password", password}, {"username", username}};
  // A redirect could carry the password to another platform: it is refused.
  auto reply = require_success(agent.send({HttpMethod::Post, base_url + "/api/auth/login",
                                           login_headers(base_url, cookie_header(cookie_jar)),
                                           body.dump(), Redirects::Refuse}));
  if (!reply) {
    return std::move(reply).error();
  }
  // require_success passes any status below 400, so a 302 arrives here as a success and has to be
  // turned into an error separately.
  if (reply->status >= 300 && reply->status < 400) {
    return BrokerError::login(fmt::format(
        "Login failed: the platform answered HTTP {} with a redirect; a password is not sent on "
        "to another address",
        reply->status));
  }
  // Stored before the body is judged, so the map keeps these cookies even when the login is
  // refused.
  store_set_cookies(cookie_jar, *reply);
  return read_login_reply(reply->body);
}

}  // namespace quorvane
