#pragma once

#include <optional>
#include <string>

#include "broker/result.hpp"
#include "dxtrade/auth/cookie_jar.hpp"
#include "net/http_client.hpp"
#include "state/broker_state.hpp"

namespace quorvane {

// The "STOCK" route the state's default routes hold for the account, if any.
std::optional<std::string> stock_route_for(const BrokerState& state, const std::string& account_id);

// Makes sure the server's user settings name a default stock route for the
// target account: PUT /api/userSettings, then POST when the PUT fails. Returns
// the route that is now set, or none after two failures (with two warning
// lines); never fails the connect.
std::optional<std::string> ensure_default_stock_route(HttpClient& agent,
                                                      const std::string& base_url,
                                                      const std::string& csrf_token,
                                                      const CookieMap& cookie_jar,
                                                      const BrokerState& state,
                                                      const std::optional<std::string>& target);

}  // namespace quorvane
