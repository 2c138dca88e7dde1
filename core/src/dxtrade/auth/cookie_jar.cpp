#include "dxtrade/auth/cookie_jar.hpp"

#include <string_view>

namespace quorvane {

namespace {

std::string trimmed(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) {
    return {};
  }
  const auto end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace

void store_set_cookies(CookieMap& jar, const HttpResponse& response) {
  for (const std::string& header : response.header_values("set-cookie")) {
    const std::string_view pair = std::string_view(header).substr(0, header.find(';'));
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos) {
      continue;
    }
    jar.insert_or_assign(trimmed(pair.substr(0, equals)), trimmed(pair.substr(equals + 1)));
  }
}

std::string cookie_header(const CookieMap& jar) {
  std::string header;
  for (const auto& [name, value] : jar) {
    if (!header.empty()) {
      header += "; ";
    }
    header += name + "=" + value;
  }
  return header;
}

}  // namespace quorvane
