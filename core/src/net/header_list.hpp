#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane {

// Request or response headers as name/value pairs, in wire order.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// True when the name is an HTTP token and the value holds no control
// characters other than tab; such a pair can go on the wire unchanged.
bool is_sendable_header(std::string_view name, std::string_view value);

// The text without leading and trailing blanks, tabs and line breaks.
std::string trim_whitespace(std::string_view text);

// ASCII case-insensitive comparison, as header names compare.
bool equals_ignoring_case(std::string_view a, std::string_view b);

// Every value of the named header, in order; names compare ignoring case.
std::vector<std::string> header_values(const HeaderList& headers, std::string_view name);

}  // namespace quorvane
