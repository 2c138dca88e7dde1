#include "dxtrade/auth/default_stock_route.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "debug/debug_switch.hpp"
#include "dxtrade/auth/browser_headers.hpp"
#include "dxtrade/auth/http_failure.hpp"
#include "state/broker_state.hpp"
#include "state/debug_form.hpp"
#include "text/terminal_text.hpp"
#include "text/utf8.hpp"

namespace quorvane {

namespace {

constexpr std::size_t kReplyShown = 200;

bool debug_on() {
  return debug_enabled(DebugArea::Rest);
}

// Folds a status of 400 or more into the error case, so the caller has one test for a refusal and
// for no answer. The jar is const: cookies of these replies are not stored.
Result<HttpResponse> write_settings(HttpClient& agent, HttpMethod method, const std::string& url,
                                    const std::string& csrf_token, const CookieMap& cookie_jar,
                                    const std::string& body) {
  return require_success(
      agent.send({method, url, settings_headers(csrf_token, cookie_header(cookie_jar)), body}));
}

}  // namespace

std::optional<std::string> stock_route_for(const BrokerState& state,
                                           const std::string& account_id) {
  const auto account = state.default_routes.find(account_id);
  if (account == state.default_routes.end()) {
    return std::nullopt;
  }
  const auto route = account->second.find("STOCK");
  if (route == account->second.end()) {
    return std::nullopt;
  }
  return route->second;
}

std::optional<std::string> ensure_default_stock_route(HttpClient& agent,
                                                      const std::string& base_url,
                                                      const std::string& csrf_token,
                                                      const CookieMap& cookie_jar,
                                                      const BrokerState& state,
                                                      const std::optional<std::string>& target) {
  const std::optional<std::string> current = current_account_id(state);
  std::optional<std::string> route = current ? stock_route_for(state, *current) : std::nullopt;
  if (debug_on()) {
    fmt::print(stderr, "[connect] default_stock_route={}\n", debug_form(route));
  }
  if (route || !target) {
    return route;
  }

  const std::string value = stock_route_for(state, *target).value_or("SMART");
  const std::string key = "DEFAULT_ORDER_ROUTE_" + *target + " STOCK";
  const std::string body = nlohmann::json{{"settings", {{key, value}}}}.dump();
  const std::string url = base_url + "/api/userSettings";
  if (debug_on()) {
    fmt::print(stderr, "[connect] Setting missing stock route: PUT {} body={}\n", url, body);
  }
  auto put = write_settings(agent, HttpMethod::Put, url, csrf_token, cookie_jar, body);
  if (put) {
    if (debug_on()) {
      fmt::print(stderr, "[connect] userSettings response: {}\n",
                 terminal_text(utf8_prefix(put->body, kReplyShown)));
    }
    return value;
  }
  if (debug_on()) {
    fmt::print(stderr, "[connect] userSettings PUT failed (will retry with POST): {}\n",
               terminal_text(put.error().display()));
  }
  auto post = write_settings(agent, HttpMethod::Post, url, csrf_token, cookie_jar, body);
  if (post) {
    if (debug_on()) {
      fmt::print(stderr, "[connect] userSettings POST response: {}\n",
                 terminal_text(utf8_prefix(post->body, kReplyShown)));
    }
    return value;
  }
  fmt::print(stderr,
             "[connect] WARNING: Could not set default stock route: {}. Orders may be rejected.\n",
             terminal_text(post.error().display()));
  fmt::print(
      stderr,
      "[connect] Set the default STOCK route to SMART in the Zeroduri web UI to fix this.\n");
  return std::nullopt;
}

}  // namespace quorvane
