#pragma once

#include <boost/asio/ip/address.hpp>
#include <string_view>
#include <vector>

namespace quorvane {

// The loopback addresses, IPv4 first, for "localhost" and names ending in
// ".localhost" (in any case, with or without a final dot): names that always
// mean this machine, which libcurl answers itself without asking the
// resolver. Empty for every other name, which goes to the resolver.
std::vector<boost::asio::ip::address> loopback_addresses_for(std::string_view host);

}  // namespace quorvane
