/*
 * Checks how a base_url is reduced to the origin that credentials are stored under, and how the
 * service name is formed from it. Two spellings of one platform must give the same origin, or
 * saved secrets would not be found again; two platforms must never share one, or the secrets of
 * the first would go to the second.
 */
#include "config/credential_keys.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvane {
namespace {

// Addresses of one platform name one origin, whatever their case, default
// port, path or user information; another scheme, host or port is another
// origin, and what names no web platform has none.
TEST(CredentialKeysTest, OriginIsSchemeHostAndPort) {
  // A default port is dropped only with its own scheme: 443 goes from https but stays with http.
  // Ports are compared as numbers, so 0443 is 443, and must lie between 1 and 65535. Text before
  // an @ is user information, so the host is what follows it.
  const struct {
    const char* base_url;
    std::optional<std::string> origin;
  } cases[] = {
      {"https://dx.example.com", "https://dx.example.com"},
      {"HTTPS://DX.Example.COM/", "https://dx.example.com"},
      {"https://dx.example.com:443/trade/?x#y", "https://dx.example.com"},
      {"https://dx.example.com:0443", "https://dx.example.com"},
      {"https://dx.example.com:", "https://dx.example.com"},
      {"https://ann:pw@dx.example.com:8443", "https://dx.example.com:8443"},
      {"https://dx.example.com@other.example", "https://other.example"},
      {"https://dx.example.com:80", "https://dx.example.com:80"},
      {"http://127.0.0.1", "http://127.0.0.1"},
      {"http://127.0.0.1:80", "http://127.0.0.1"},
      {"http://127.0.0.1:443", "http://127.0.0.1:443"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
      {"http://[::1]:8080", "http://[::1]:8080"},
      {"http://[FE80::1]", "http://[fe80::1]"},
      {"u", std::nullopt},
      {"", std::nullopt},
      {"ftp://dx.example.com", std::nullopt},
      {"dx.example.com:443", std::nullopt},
      {"https://", std::nullopt},
      {"https:///path", std::nullopt},
      {"https://:443", std::nullopt},
      {"https://dx.example.com:0", std::nullopt},
      {"https://dx.example.com:65536", std::nullopt},
      {"https://dx.example.com:+443", std::nullopt},
      {"https://dx.example.com:4a3", std::nullopt},
      {"http://[::1", std::nullopt},
      {"http://[::1]x", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform_origin(c.base_url), c.origin) << c.base_url;
  }
}

// The port is part of the service name. It must also differ from kLegacyCredentialService, or both
// would address the same entries.
TEST(CredentialKeysTest, ServiceNamesTheOrigin) {
  EXPECT_EQ(credential_service("https://dx.example.com:8443"),
            "quorvane:https://dx.example.com:8443");
  EXPECT_NE(credential_service("https://dx.example.com"), kLegacyCredentialService);
}

}  // namespace
}  // namespace quorvane
