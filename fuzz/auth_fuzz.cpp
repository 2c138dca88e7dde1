// Arbitrary bytes as what the platform answers while a session logs in: the
// start page the CSRF token is cut from, each line a Set-Cookie header value
// for the cookie jar, and the login reply.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dxtrade/auth/cookie_jar.hpp"
#include "dxtrade/auth/login_answers.hpp"
#include "net/http_client.hpp"

namespace {

void cut_csrf_token(std::string_view page) {
  const std::string token = quorvane::extract_csrf_token(page);
  // The token ends at the first quote after content=" and is part of the page.
  if (token.find('"') != std::string::npos || page.find(token) == std::string_view::npos) {
    std::abort();
  }
}

void store_cookies(std::string_view text) {
  quorvane::HttpResponse response;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    response.headers.emplace_back("Set-Cookie", std::string(text.substr(start, end - start)));
    start = end + 1;
  }
  quorvane::CookieMap jar;
  quorvane::store_set_cookies(jar, response);
  static_cast<void>(quorvane::cookie_header(jar));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  cut_csrf_token(text);
  store_cookies(text);
  static_cast<void>(quorvane::read_login_reply(text));
  return 0;
}
