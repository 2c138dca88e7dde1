/*
 * Carries cookies from replies to later requests: Set-Cookie headers fill a map, which is written
 * back as one Cookie value.
 */
#include "dxtrade/auth/cookie_jar.hpp"

#include <string_view>

#include "net/header_list.hpp"

namespace quorvane {

void store_set_cookies(CookieMap& jar, const HttpResponse& response) {
  for (const std::string& header : response.header_values("set-cookie")) {
    // Without a ";" the find gives npos and the whole header is kept.
    const std::string_view pair = std::string_view(header).substr(0, header.find(';'));
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos) {
      continue;
    }
    // Only the first "=" splits, so "t=ab==; Path=/" stores "ab==" under "t".
    jar.insert_or_assign(trim_whitespace(pair.substr(0, equals)),
                         trim_whitespace(pair.substr(equals + 1)));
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
