#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// The text as a URL query value: ASCII letters, digits and "-._~" stay as
// they are, every other byte becomes %XX (upper-case hex). Nothing that
// comes out can end the value, start another parameter or change the path.
std::string percent_encode_query_value(std::string_view value);

}  // namespace quorvane
