#include "dxtrade/auth/login.hpp"

#include <nlohmann/json.hpp>

#include "dxtrade/auth/browser_headers.hpp"
#include "dxtrade/auth/http_failure.hpp"

namespace quorvane {

namespace {

bool reports_success(const nlohmann::json& reply) {
  if (!reply.is_object()) {
    return false;
  }
  const auto info = reply.find("loginInfoTO");
  if (info == reply.end() || !info->is_object()) {
    return false;
  }
  const auto successful = info->find("successful");
  return successful != info->end() && successful->is_boolean() && successful->get<bool>();
}

}  // namespace

std::string extract_csrf_token(std::string_view page) {
  const auto meta = page.find(R"(name="csrf")");
  if (meta == std::string_view::npos) {
    return {};
  }
  constexpr std::string_view kContent = R"(content=")";
  const auto content = page.find(kContent, meta);
  if (content == std::string_view::npos) {
    return {};
  }
  const auto start = content + kContent.size();
  const auto end = page.find('"', start);
  if (end == std::string_view::npos) {
    return {};
  }
  return std::string(page.substr(start, end - start));
}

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
  auto reply = require_success(
      agent.send({HttpMethod::Post, base_url + "/api/auth/login",
                  login_headers(base_url, cookie_header(cookie_jar)), body.dump()}));
  if (!reply) {
    return std::move(reply).error();
  }
  store_set_cookies(cookie_jar, *reply);
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(reply->body);
  } catch (const nlohmann::json::parse_error& error) {
    return BrokerError::io(std::string("Failed to read JSON: ") + error.what());
  }
  if (!reports_success(parsed)) {
    return BrokerError::login("Login failed: " + parsed.dump());
  }
  return {};
}

}  // namespace quorvane
