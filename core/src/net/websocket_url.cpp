/*
 * Splits a WebSocket address into the parts needed to connect and to write the upgrade request,
 * and works out where a redirect leads. The scheme sets the default port first; the authority then
 * overrides it only if it names a port. Redirects to a full or scheme-relative address go through
 * the same parser, while those on the same server keep the earlier address and change only its
 * target.
 */
#include "net/websocket_url.hpp"

#include <fmt/format.h>

#include <charconv>
#include <string_view>

namespace quorvane {

namespace {

// Expects `url` with the scheme's flag and default port already set. For example,
// "[::1]:8443/ws?x=1#top" gives authority "[::1]:8443", host "::1", port 8443 and target
// "/ws?x=1".
Result<WebSocketUrl> parse_authority_and_target(WebSocketUrl url, std::string_view rest) {
  const auto authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  std::string_view target =
      authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);
  if (const auto fragment = target.find('#'); fragment != std::string_view::npos) {
    target = target.substr(0, fragment);
  }
  if (authority.find('@') != std::string_view::npos) {
    return BrokerError::websocket("credentials in the URL are not supported");
  }
  url.authority = std::string(authority);

  std::string_view port_text;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) {
      return BrokerError::websocket("invalid IPv6 address in URL");
    }
    url.host = std::string(authority.substr(1, close - 1));
    const auto after = authority.substr(close + 1);
    if (!after.empty()) {
      if (!after.starts_with(':')) {
        return BrokerError::websocket("invalid port in URL");
      }
      port_text = after.substr(1);
    }
  } else {
    // An IPv6 address without brackets does not get through: "::1" leaves an empty host, and
    // "fe80::1" leaves ":1" as the port.
    const auto colon = authority.find(':');
    url.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
      port_text = authority.substr(colon + 1);
    }
  }
  if (url.host.empty()) {
    return BrokerError::websocket("empty host in URL");
  }
  // A bare colon, as in "host:", keeps the default port. The check on `end` refuses trailing
  // characters such as the x in "80x".
  if (!port_text.empty()) {
    unsigned port = 0;
    const auto [end, error] =
        std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    if (error != std::errc{} || end != port_text.data() + port_text.size() || port == 0 ||
        port > 65535) {
      return BrokerError::websocket(fmt::format("invalid port in URL: {}", port_text));
    }
    url.port = static_cast<std::uint16_t>(port);
  }
  // A request target must start with a slash, so "?a=1" becomes "/?a=1".
  url.target =
      target.empty() || target.front() != '/' ? "/" + std::string(target) : std::string(target);
  return url;
}

}  // namespace

Result<WebSocketUrl> parse_websocket_url(const std::string& url) {
  const auto separator = url.find("://");
  if (separator == std::string::npos) {
    return BrokerError::websocket(fmt::format("not an absolute URL: {}", url));
  }
  const std::string_view scheme = std::string_view(url).substr(0, separator);
  WebSocketUrl parsed;
  if (scheme == "wss") {
    parsed.secure = true;
    parsed.port = 443;
  } else if (scheme == "ws") {
    parsed.port = 80;
  } else {
    return BrokerError::websocket(fmt::format("URL scheme not supported: {}", scheme));
  }
  return parse_authority_and_target(std::move(parsed), std::string_view(url).substr(separator + 3));
}

Result<WebSocketUrl> resolve_redirect(const WebSocketUrl& from, const std::string& location) {
  if (location.find("://") != std::string::npos) {
    // Plain HTTP addresses in a Location mean the same server speaking WebSocket.
    if (location.starts_with("https://")) {
      return parse_websocket_url("wss://" + location.substr(8));
    }
    if (location.starts_with("http://")) {
      return parse_websocket_url("ws://" + location.substr(7));
    }
    return parse_websocket_url(location);
  }
  if (location.starts_with("//")) {
    return parse_websocket_url((from.secure ? "wss:" : "ws:") + location);
  }
  WebSocketUrl next = from;
  if (location.starts_with('/')) {
    next.target = location;
    return next;
  }
  // The query is cut off first so that a slash inside it is not taken for one of the path:
  // "/a/b?x=1/2" with location "c" gives "/a/c".
  const auto query = from.target.find('?');
  const std::string path = from.target.substr(0, query);
  next.target = path.substr(0, path.rfind('/') + 1) + location;
  return next;
}

}  // namespace quorvane
