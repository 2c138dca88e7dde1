#pragma once

#include <string>

#include "net/header_list.hpp"

namespace quorvane {

// The connector presents itself as a desktop Chrome on Linux.
inline constexpr const char* kBrowserUserAgent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/133.0.0.0 Safari/537.36";

// The start page, fetched as a navigation: no Cookie, no Origin.
HeaderList navigation_headers();

// The login request: JSON, same-origin XHR, no CSRF token.
HeaderList login_headers(const std::string& base_url, const std::string& cookie);

// The login set with X-CSRF-Token right after X-Requested-With.
HeaderList switch_headers(const std::string& base_url, const std::string& csrf_token,
                          const std::string& cookie);

// The switch set with X-Atmosphere-tracking-id right after X-CSRF-Token:
// the sixteen headers of every later REST request.
HeaderList xhr_header_set(const std::string& base_url, const std::string& csrf_token,
                          const std::string& tracking_id, const std::string& cookie);

// The user-settings write: Content-Type, X-CSRF-Token and Cookie only.
HeaderList settings_headers(const std::string& csrf_token, const std::string& cookie);

}  // namespace quorvane
