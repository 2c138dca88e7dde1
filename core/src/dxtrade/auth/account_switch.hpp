#pragma once

#include <string>

#include "broker/result.hpp"
#include "dxtrade/auth/cookie_jar.hpp"
#include "net/http_client.hpp"

namespace quorvane {

// The platform's answer to an account switch.
struct SwitchAnswer {
  long status = 0;
  std::string body;
  bool refused() const { return status >= 400; }
};

// Selects the account on the server: POST /api/accounts/switch with the id
// as query value and no body. The reply's cookies go into the jar (the caller
// holds its lock), whatever its status; only an exchange without an answer
// fails.
Result<SwitchAnswer> post_account_switch(HttpClient& agent, const std::string& base_url,
                                         const std::string& csrf_token,
                                         const std::string& account_id, CookieMap& cookie_jar);

// "account {id} could not be made current: {status} {body}" (the body cut
// to 200 characters), an Http error.
BrokerError switch_failure(const std::string& account_id, const SwitchAnswer& answer);

}  // namespace quorvane
