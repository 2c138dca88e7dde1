/*
 * Builds the ordered header lists for page loads, login, account switching, other XHR calls and
 * settings requests. The XHR sets are layered: the login set is the base, the switch set adds the
 * CSRF token to it, and the full XHR set adds the tracking id to that. A change to the login set
 * therefore reaches all three.
 */
#include "dxtrade/auth/browser_headers.hpp"

namespace quorvane {

namespace {

constexpr const char* kJsonContentType = "application/json; charset=UTF-8";
constexpr const char* kAcceptLanguage = "en-US,en;q=0.9";
// The server may answer in any encoding listed here, so whatever reads the reply has to be able to
// decode each of them.
constexpr const char* kAcceptEncoding = "gzip, deflate, br, zstd";
constexpr const char* kClientHintBrands =
    R"("Not(A:Brand";v="99", "Google Chrome";v="133", "Chromium";v="133")";
constexpr const char* kClientHintPlatform = R"("Linux")";

// Inserts the pair right after the first header with the given name.
void insert_after(HeaderList& headers, const std::string& after, std::string name,
                  std::string value) {
  // Without a match the pair is dropped silently. Returning right after the insert matters, as it
  // may invalidate the iterator.
  for (auto it = headers.begin(); it != headers.end(); ++it) {
    if (it->first == after) {
      headers.insert(it + 1, {std::move(name), std::move(value)});
      return;
    }
  }
}

}  // namespace

// "none" and "?1" describe a page the user opened directly, so the list carries no Origin or
// Referer.
HeaderList navigation_headers() {
  return {
      {"Accept",
       "text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/"
       "*;q=0.8"},
      {"Accept-Language", kAcceptLanguage},
      {"Accept-Encoding", kAcceptEncoding},
      {"Sec-CH-UA", kClientHintBrands},
      {"Sec-CH-UA-Mobile", "?0"},
      {"Sec-CH-UA-Platform", kClientHintPlatform},
      {"Sec-Fetch-Dest", "document"},
      {"Sec-Fetch-Mode", "navigate"},
      {"Sec-Fetch-Site", "none"},
      {"Sec-Fetch-User", "?1"},
      {"Upgrade-Insecure-Requests", "1"},
  };
}

// Expects base_url without a trailing slash, as session_base_url returns it: Origin uses it
// unchanged and Referer appends its own.
HeaderList login_headers(const std::string& base_url, const std::string& cookie) {
  return {
      {"Content-Type", kJsonContentType},
      {"Accept", "*/*"},
      {"Accept-Language", kAcceptLanguage},
      {"Accept-Encoding", kAcceptEncoding},
      {"X-Requested-With", "XMLHttpRequest"},
      {"Sec-CH-UA", kClientHintBrands},
      {"Sec-CH-UA-Mobile", "?0"},
      {"Sec-CH-UA-Platform", kClientHintPlatform},
      {"Sec-Fetch-Dest", "empty"},
      {"Sec-Fetch-Mode", "cors"},
      {"Sec-Fetch-Site", "same-origin"},
      {"Origin", base_url},
      {"Referer", base_url + "/"},
      {"Cookie", cookie},
  };
}

HeaderList switch_headers(const std::string& base_url, const std::string& csrf_token,
                          const std::string& cookie) {
  HeaderList headers = login_headers(base_url, cookie);
  insert_after(headers, "X-Requested-With", "X-CSRF-Token", csrf_token);
  return headers;
}

// The anchor X-CSRF-Token is there only because switch_headers inserted it; renaming it there
// alone would lose the tracking id without an error.
HeaderList xhr_header_set(const std::string& base_url, const std::string& csrf_token,
                          const std::string& tracking_id, const std::string& cookie) {
  HeaderList headers = switch_headers(base_url, csrf_token, cookie);
  insert_after(headers, "X-CSRF-Token", "X-Atmosphere-tracking-id", tracking_id);
  return headers;
}

HeaderList settings_headers(const std::string& csrf_token, const std::string& cookie) {
  return {{"Content-Type", kJsonContentType}, {"X-CSRF-Token", csrf_token}, {"Cookie", cookie}};
}

}  // namespace quorvane
