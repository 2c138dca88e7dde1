#pragma once

#include <string>

#include "broker/result.hpp"
#include "dxtrade/auth/cookie_jar.hpp"
#include "net/http_client.hpp"

namespace quorvane {

// Selects the account on the server: POST /api/accounts/switch with the id
// as query value and no body. The reply's cookies go into the jar (the caller
// holds its lock). An error status is logged as "[auth] switch_account got …"
// and counts as success; only an exchange without an answer fails.
Result<void> post_account_switch(HttpClient& agent, const std::string& base_url,
                                 const std::string& csrf_token, const std::string& account_id,
                                 CookieMap& cookie_jar);

}  // namespace quorvane
