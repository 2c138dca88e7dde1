#pragma once

#include <cstdint>
#include <string>

#include "broker/result.hpp"

namespace quorvane {

// A ws:// or wss:// address split the way the client needs it.
struct WebSocketUrl {
  bool secure = false;
  std::string host;        // without the brackets of an IPv6 literal
  std::uint16_t port = 0;  // the scheme's default when the address names none
  std::string authority;   // host and port as written in the address
  std::string target;      // path and query, at least "/"
};

// Fails with the reason the address does not parse (no error kind prefix).
Result<WebSocketUrl> parse_websocket_url(const std::string& url);

// A Location value taken relative to the address that answered with it.
Result<WebSocketUrl> resolve_redirect(const WebSocketUrl& from, const std::string& location);

}  // namespace quorvane
