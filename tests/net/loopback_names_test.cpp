#include "net/loopback_names.hpp"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(LoopbackNames, LocalhostAndItsSubdomainsMapToBothLoopbackAddresses) {
  const std::vector<boost::asio::ip::address> loopback = {
      boost::asio::ip::make_address("127.0.0.1"), boost::asio::ip::make_address("::1")};
  for (const char* host :
       {"localhost", "LocalHost", "localhost.", "sandbox.localhost", "a.b.LOCALHOST."}) {
    EXPECT_EQ(loopback_addresses_for(host), loopback) << host;
  }
  // An empty result means "not a localhost name", so the literal address is no match, and two
  // trailing dots fail where one passes.
  for (const char* host : {"", ".", "mylocalhost", "localhost.example", "localhost..", "127.0.0.1",
                           "sandbox.localhost.example", "localhostx"}) {
    EXPECT_TRUE(loopback_addresses_for(host).empty()) << host;
  }
}

}  // namespace
}  // namespace quorvane
