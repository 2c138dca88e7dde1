/*
 * Tests how WebSocket addresses are split, how a redirect's Location becomes the next address, and
 * how handshake keys and their answers are formed. Redirects build on the parser: the starting
 * address is parsed first and then passed to resolve_redirect.
 */
#include "net/websocket_url.hpp"

#include <gtest/gtest.h>

#include "net/websocket_handshake.hpp"

namespace quorvane {
namespace {

TEST(WebSocketUrl, SplitsAddresses) {
  struct Case {
    std::string url;
    bool secure;
    std::string host;
    unsigned port;
    std::string authority;
    std::string target;
  };
  // Without a port, ws gives 80 and wss 443, and the authority stays without one. IPv6 brackets
  // are dropped from the host but kept in the authority. The fragment is removed, and a bare query
  // gets a leading slash.
  const std::vector<Case> cases = {
      {"wss://trade.example:8443/client/connector?a=1", true, "trade.example", 8443,
       "trade.example:8443", "/client/connector?a=1"},
      {"ws://127.0.0.1/x", false, "127.0.0.1", 80, "127.0.0.1", "/x"},
      {"wss://host", true, "host", 443, "host", "/"},
      {"ws://host?q=1", false, "host", 80, "host", "/?q=1"},
      {"ws://[::1]:9000/p#frag", false, "::1", 9000, "[::1]:9000", "/p"},
  };
  for (const auto& c : cases) {
    auto url = parse_websocket_url(c.url);
    ASSERT_TRUE(url.ok()) << c.url;
    EXPECT_EQ(url->secure, c.secure) << c.url;
    EXPECT_EQ(url->host, c.host) << c.url;
    EXPECT_EQ(url->port, c.port) << c.url;
    EXPECT_EQ(url->authority, c.authority) << c.url;
    EXPECT_EQ(url->target, c.target) << c.url;
  }
  // Port 0, user information and an unclosed bracket are refused, as are other schemes.
  for (const std::string bad : {"trade.example/client", "https://host/", "ws://:80/", "ws://h:0/",
                                "ws://h:x/", "ws://[::1/", "ws://user@h/"}) {
    EXPECT_FALSE(parse_websocket_url(bad).ok()) << bad;
  }
}

TEST(WebSocketUrl, ResolvesRedirectsAgainstTheAnsweringAddress) {
  const auto from = parse_websocket_url("wss://a.example:8443/client/connector?x=1").value();
  struct Case {
    std::string location;
    std::string authority;
    bool secure;
    std::string target;
  };
  // "next" replaces the last path segment, so /client/connector?x=1 becomes /client/next and the
  // old query is dropped. "//c.example/w" keeps the secure scheme, while http turns it off.
  const std::vector<Case> cases = {
      {"/other?y=2", "a.example:8443", true, "/other?y=2"},
      {"next", "a.example:8443", true, "/client/next"},
      {"https://b.example/z", "b.example", true, "/z"},
      {"http://b.example:81/z", "b.example:81", false, "/z"},
      {"//c.example/w", "c.example", true, "/w"},
  };
  for (const auto& c : cases) {
    auto next = resolve_redirect(from, c.location);
    ASSERT_TRUE(next.ok()) << c.location;
    EXPECT_EQ(next->authority, c.authority) << c.location;
    EXPECT_EQ(next->secure, c.secure) << c.location;
    EXPECT_EQ(next->target, c.target) << c.location;
  }
}

TEST(WebSocketHandshake, AcceptValueAndKeyShape) {
  // The sample key and answer of the WebSocket protocol's own text.
  EXPECT_EQ(websocket_accept_for("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  const std::string key = make_websocket_key();
  // Base64 turns 16 bytes into 24 characters: five groups of three bytes, then one byte padded
  // with "==".
  EXPECT_EQ(key.size(), 24u);
  EXPECT_TRUE(key.ends_with("=="));
  EXPECT_NE(key, make_websocket_key());
}

}  // namespace
}  // namespace quorvane
