// The session's REST requests carry the configured bounds: a server that
// accepts and never answers ends connect with the client's description.

#include <gtest/gtest.h>

#include "config/credential_keys.hpp"
#include "config/fake_credential_store.hpp"
#include "dxtrade/auth/dxtrade_connect.hpp"
#include "net/test_server.hpp"

namespace quorvane {
namespace {

TEST(DxTradeHttpBounds, SilentServerEndsConnectWithAnHttpError) {
  testing::LoopbackServer server(testing::ignore_until_closed);
  testing::FakeCredentialStore credentials;
  Config config;
  config.broker.base_url = "http://127.0.0.1:" + std::to_string(server.port());
  ASSERT_TRUE(
      store_credentials(credentials, *platform_origin(config.broker.base_url), "demo", "demo")
          .ok());
  DxTradeSettings settings = scaled_dxtrade_settings(0.05);
  settings.http.stall_timeout = std::chrono::seconds(1);

  auto connection = connect_dxtrade(config, credentials, settings);
  ASSERT_FALSE(connection.ok());
  EXPECT_EQ(connection.error().display(),
            "HTTP error: Operation too slow. Less than 1 bytes/sec transferred the last 1 seconds");
}

}  // namespace
}  // namespace quorvane
