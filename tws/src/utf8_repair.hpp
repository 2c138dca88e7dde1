#pragma once

#include <string>
#include <string_view>

namespace tws {

// `bytes` as valid UTF-8: each byte that does not begin a well-formed
// sequence becomes U+FFFD. Gateways pass through text from exchanges and
// users unchecked.
std::string repair_utf8(std::string_view bytes);

}  // namespace tws
