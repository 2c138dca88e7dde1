/*
 * Recognises local host names by their text alone, with no lookup, and answers them with the fixed
 * loopback addresses.
 */
#include "net/loopback_names.hpp"

#include "net/header_list.hpp"

namespace quorvane {

std::vector<boost::asio::ip::address> loopback_addresses_for(std::string_view host) {
  // Only one final dot is dropped: "localhost." matches, "localhost.." does not.
  if (host.ends_with('.')) {
    host.remove_suffix(1);
  }
  constexpr std::string_view kSuffix = ".localhost";
  // A bare ".localhost" is not local: its 10 characters are not more than the suffix's 10.
  const bool local = equals_ignoring_case(host, "localhost") ||
                     (host.size() > kSuffix.size() &&
                      equals_ignoring_case(host.substr(host.size() - kSuffix.size()), kSuffix));
  if (!local) {
    return {};
  }
  return {boost::asio::ip::address_v4::loopback(), boost::asio::ip::address_v6::loopback()};
}

}  // namespace quorvane
