/*
 * Gives requests and replies their library-independent helpers: header, query and cookie lookup,
 * target splitting and percent-decoding. The lookups parse the stored text anew on each call and
 * cache nothing, so they follow later changes to the fields.
 */
#include "http_exchange.hpp"

#include <algorithm>
#include <cctype>

namespace quorvane::sandbox {

namespace {

// The four-iterator form of equal also compares lengths, so a name that is merely a prefix of the
// other does not match.
bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

// Returns -1 for a character that is no hex digit, which percent_decode uses as its validity test.
int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

std::optional<std::string> HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (same_name(key, name)) {
      return value;
    }
  }
  return std::nullopt;
}

std::optional<std::string> HttpRequest::query_value(std::string_view name) const {
  std::string_view rest = query;
  while (!rest.empty()) {
    auto end = rest.find('&');
    std::string_view pair = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    auto equals = pair.find('=');
    // Names are decoded before comparing: in "a=1&b%20c=2+3", asking for "b c" gives "2 3". A
    // parameter without "=" counts as present with an empty value.
    if (percent_decode(pair.substr(0, equals)) == name) {
      return equals == std::string_view::npos ? std::string()
                                              : percent_decode(pair.substr(equals + 1));
    }
  }
  return std::nullopt;
}

std::map<std::string, std::string> HttpRequest::cookies() const {
  std::map<std::string, std::string> jar;
  for (const auto& [key, value] : headers) {
    if (!same_name(key, "Cookie")) {
      continue;
    }
    std::string_view rest = value;
    while (!rest.empty()) {
      auto end = rest.find(';');
      std::string_view pair = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      auto equals = pair.find('=');
      // Pairs without "=" are skipped. The split is at the first "=", so "a=b=c" stores "b=c"
      // under "a"; values are trimmed but not percent-decoded.
      if (equals != std::string_view::npos) {
        jar[std::string(trim(pair.substr(0, equals)))] = std::string(trim(pair.substr(equals + 1)));
      }
    }
  }
  return jar;
}

HttpReply json_reply(unsigned status, std::string body) {
  HttpReply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

std::pair<std::string, std::string> split_target(std::string_view target) {
  // Only the first "?" splits: "/a?b?c" gives "/a" and "b?c".
  auto mark = target.find('?');
  if (mark == std::string_view::npos) {
    return {std::string(target), std::string()};
  }
  return {std::string(target.substr(0, mark)), std::string(target.substr(mark + 1))};
}

std::string percent_decode(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits after it; otherwise the percent sign is kept as text, as in
    // "100%". "%41" gives 4 * 16 + 1 = 65, the letter A.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      // Skipping both digits means text is decoded once only: "%2541" becomes "%41", not "A".
      i += 2;
    } else if (text[i] == '+') {
      decoded += ' ';
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

}  // namespace quorvane::sandbox
