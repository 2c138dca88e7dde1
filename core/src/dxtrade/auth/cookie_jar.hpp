#pragma once

#include <map>
#include <mutex>
#include <string>

#include "net/http_client.hpp"

namespace quorvane {

// Session cookies, name to value; attributes are not kept and nothing is
// ever removed.
using CookieMap = std::map<std::string, std::string>;

// The jar of a shared session: take the lock while building a Cookie value
// or storing a reply's cookies.
struct CookieJar {
  std::mutex mutex;
  CookieMap cookies;
};

// Stores the name/value pair of every Set-Cookie header, in order; a later
// value replaces an earlier one, a header without "=" is skipped.
void store_set_cookies(CookieMap& jar, const HttpResponse& response);

// "name=value" pairs joined by "; " (empty for an empty jar).
std::string cookie_header(const CookieMap& jar);

}  // namespace quorvane
