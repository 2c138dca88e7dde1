#pragma once

#include <string>
#include <string_view>

#include "broker/result.hpp"

// What the platform answers while a session logs in, read without the
// exchange that brought it.
namespace quorvane {

// The token of the start page's <meta name="csrf" content="…">; empty when
// the page has none.
std::string extract_csrf_token(std::string_view page);

// The login reply: success is true at "/loginInfoTO/successful". Text that
// is not JSON is an Io error "Failed to read JSON: …"; any other answer is a
// Login error "Login failed: {reply}".
Result<void> read_login_reply(std::string_view body);

}  // namespace quorvane
