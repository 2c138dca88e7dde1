/*
 * Strips the configured base URL of its trailing slashes and then accepts or refuses it by scheme
 * and, for plain http, by host.
 */
#include "dxtrade/auth/base_url.hpp"

#include <fmt/format.h>

#include <boost/asio/ip/address.hpp>
#include <string_view>

namespace quorvane {

namespace {

bool is_loopback_host(std::string_view authority) {
  std::string_view host = authority;
  if (host.starts_with('[')) {
    // For "[::1]:8080" the closing bracket is at 4, so substr(1, 3) gives "::1" without the port.
    host = host.substr(1, host.find(']') - 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (host == "localhost") {
    return true;
  }
  boost::system::error_code error;
  // Only parses, without a name lookup: a host name other than localhost sets error and is
  // refused.
  const auto address = boost::asio::ip::make_address(std::string(host), error);
  return !error && address.is_loopback();
}

}  // namespace

Result<std::string> session_base_url(const std::string& configured) {
  std::string base_url = configured;
  while (!base_url.empty() && base_url.back() == '/') {
    base_url.pop_back();
  }
  if (base_url.starts_with("https://")) {
    return base_url;
  }
  constexpr std::string_view kPlain = "http://";
  if (base_url.starts_with(kPlain)) {
    const std::string_view rest = std::string_view(base_url).substr(kPlain.size());
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (is_loopback_host(authority)) {
      return base_url;
    }
  }
  return BrokerError::config(fmt::format(
      "base_url {} would send the password unencrypted; use an https:// address (plain http:// "
      "is accepted only for a loopback host such as 127.0.0.1 or localhost)",
      configured));
}

}  // namespace quorvane
