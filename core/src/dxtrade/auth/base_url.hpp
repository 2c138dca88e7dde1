#pragma once

#include <string>

#include "broker/result.hpp"

namespace quorvane {

// The configured base URL without its trailing "/" characters. The password
// never travels in the clear: anything but https:// is refused with a Config
// error, except plain http:// to a loopback host (the local sandbox).
Result<std::string> session_base_url(const std::string& configured);

}  // namespace quorvane
