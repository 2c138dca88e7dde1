#include "config/credential_keys.hpp"

#include <algorithm>
#include <cctype>

#include "text/case_mapping.hpp"
#include "text/decimal_integer.hpp"

namespace quorvane {

namespace {

// The port of an authority's ":port" part: the scheme's default when it is
// empty, nothing when it is not a number from 1 to 65535 (leading zeros
// name the same port).
std::optional<unsigned> port_number(std::string_view digits, unsigned default_port) {
  if (digits.empty()) {
    return default_port;
  }
  // Refuses signs and spaces before the number is parsed, so "+80" is no port.
  if (!std::all_of(digits.begin(), digits.end(),
                   [](unsigned char c) { return std::isdigit(c) != 0; })) {
    return std::nullopt;
  }
  const auto port = parse_decimal_integer<unsigned long long>(digits);
  if (!port || *port == 0 || *port > 65535) {
    return std::nullopt;
  }
  return static_cast<unsigned>(*port);
}

}  // namespace

std::optional<std::string> platform_origin(std::string_view base_url) {
  const auto scheme_end = base_url.find("://");
  if (scheme_end == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string scheme = ascii_to_lower(base_url.substr(0, scheme_end));
  unsigned default_port = 0;
  if (scheme == "https") {
    default_port = 443;
  } else if (scheme == "http") {
    default_port = 80;
  } else {
    return std::nullopt;
  }
  std::string_view authority = base_url.substr(scheme_end + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // Must come before the search for a colon, since user information can hold one, as in
  // user:pw@host.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host;
  std::string_view port_text;
  // An IPv6 host contains colons itself, so it ends at the bracket: [::1]:8080 splits into [::1]
  // and 8080.
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) {
      return std::nullopt;
    }
    host = authority.substr(0, close + 1);
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) {
      return std::nullopt;
    }
    port_text = rest.empty() ? rest : rest.substr(1);
  } else {
    const auto colon = authority.find(':');
    host = authority.substr(0, colon);
    port_text = colon == std::string_view::npos ? std::string_view() : authority.substr(colon + 1);
  }
  const std::optional<unsigned> port = port_number(port_text, default_port);
  if (host.empty() || host == "[]" || !port) {
    return std::nullopt;
  }
  std::string origin = scheme + "://" + ascii_to_lower(host);
  // Port 8080 is kept, while 443 on https is left out, so both ways of writing the default port
  // match.
  if (*port != default_port) {
    origin += ':' + std::to_string(*port);
  }
  return origin;
}

std::string credential_service(std::string_view origin) {
  return std::string(kLegacyCredentialService) + ":" + std::string(origin);
}

}  // namespace quorvane
