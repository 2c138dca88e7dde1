#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// Upper-cases every character the C library's Unicode tables map (one
// character to one); invalid UTF-8 bytes are kept as they are.
std::string utf8_to_upper(std::string_view text);

// Lower-cases the ASCII letters A to Z and leaves every other byte as it is,
// whatever the locale: for comparing symbols and protocol words.
std::string ascii_to_lower(std::string_view text);

}  // namespace quorvane
