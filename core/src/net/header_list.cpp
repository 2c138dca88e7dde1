/*
 * Holds the text rules for HTTP headers: which pairs can be sent, how values are trimmed, and how
 * names are compared and looked up in a list.
 */
#include "net/header_list.hpp"

#include <algorithm>
#include <cctype>

namespace quorvane {

namespace {

bool is_token_char(unsigned char c) {
  if (std::isalnum(c)) {
    return true;
  }
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

bool is_sendable_header(std::string_view name, std::string_view value) {
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
        return is_token_char(static_cast<unsigned char>(c));
      })) {
    return false;
  }
  return std::none_of(value.begin(), value.end(), [](char c) {
    // Without the unsigned cast, bytes from 0x80 up could be negative and count as control
    // characters. As written they pass, while CR, LF and NUL are refused, so a value cannot begin
    // a new header line.
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7f;
  });
}

std::string trim_whitespace(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) {
    return {};
  }
  const auto end = text.find_last_not_of(" \t\r\n");
  // Both indexes are inclusive, hence the + 1: "  ab " gives begin 2, end 3 and a length of 2.
  return std::string(text.substr(begin, end - begin + 1));
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  // Given both end iterators, std::equal returns false for texts of different length instead of
  // reading past the shorter one.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::vector<std::string> header_values(const HeaderList& headers, std::string_view name) {
  std::vector<std::string> values;
  for (const auto& [header, value] : headers) {
    if (equals_ignoring_case(header, name)) {
      values.push_back(value);
    }
  }
  return values;
}

}  // namespace quorvane
