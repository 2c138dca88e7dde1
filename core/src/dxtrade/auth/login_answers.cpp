/*
 * Reads the two texts a login depends on: the token by plain text search in the page, the outcome
 * from JSON.
 */
#include "dxtrade/auth/login_answers.hpp"

#include <nlohmann/json.hpp>

#include "models/strict_json.hpp"

namespace quorvane {

namespace {

// Checks the type at each level before looking inside, since the reply can be any JSON value. The
// text "true" or the number 1 does not count as success.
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
  // Searching from the name attribute skips the content of earlier tags: in name="csrf"
  // content="ab12" the token runs from the "a" to the next quote.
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

Result<void> read_login_reply(std::string_view body) {
  // The strict reader bounds the nesting, which the dump below walks recursively.
  const auto parsed = parse_json_strict(body);
  if (!parsed) {
    return BrokerError::io("Failed to read JSON: " + parsed.error().message());
  }
  if (!reports_success(*parsed)) {
    return BrokerError::login("Login failed: " + parsed->dump());
  }
  return {};
}

}  // namespace quorvane
