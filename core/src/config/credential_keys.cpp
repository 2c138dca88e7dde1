#include "config/credential_keys.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quorvane {

namespace {

std::string lower_case(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

// The port of an authority's ":port" part: the scheme's default when it is
// empty, nothing when it is not a number from 1 to 65535.
std::optional<unsigned> port_number(std::string_view digits, unsigned default_port) {
  if (digits.empty()) {
    return default_port;
  }
  if (!std::all_of(digits.begin(), digits.end(),
                   [](unsigned char c) { return std::isdigit(c) != 0; })) {
    return std::nullopt;
  }
  // Leading zeros name the same port.
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  unsigned port = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (error != std::errc() || end != digits.data() + digits.size() || port == 0 || port > 65535) {
    return std::nullopt;
  }
  return port;
}

}  // namespace

std::optional<std::string> platform_origin(std::string_view base_url) {
  const auto scheme_end = base_url.find("://");
  if (scheme_end == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string scheme = lower_case(base_url.substr(0, scheme_end));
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
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host;
  std::string_view port_text;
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
  std::string origin = scheme + "://" + lower_case(host);
  if (*port != default_port) {
    origin += ':' + std::to_string(*port);
  }
  return origin;
}

std::string credential_service(std::string_view origin) {
  return std::string(kLegacyCredentialService) + ":" + std::string(origin);
}

}  // namespace quorvane
