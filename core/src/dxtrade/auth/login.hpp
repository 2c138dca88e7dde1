#pragma once

#include <string>

#include "broker/result.hpp"
#include "dxtrade/auth/cookie_jar.hpp"
#include "net/http_client.hpp"

namespace quorvane {

// GETs the start page, storing its cookies; returns the page text.
Result<std::string> load_start_page(HttpClient& agent, const std::string& base_url,
                                    CookieMap& cookie_jar);

// POSTs the credentials and checks that the reply reports success at
// "/loginInfoTO/successful"; the reply's cookies go into the jar.
Result<void> log_in(HttpClient& agent, const std::string& base_url, const std::string& username,
                    const std::string& password, CookieMap& cookie_jar);

}  // namespace quorvane
