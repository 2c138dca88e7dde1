/*
 * Drives the broker library in-process against a sandbox server, without the command-line program.
 * The fixture starts a sandbox and stores the demo login in memory; a test then calls
 * connect_dxtrade and works with the returned connection, which carries the broker, the collected
 * state and the means to start the event stream. Protocol waits are scaled to a twentieth to keep
 * the tests quick.
 */
#include "dxtrade/dxtrade_broker.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "config/credential_keys.hpp"
#include "dxtrade/auth/dxtrade_connect.hpp"
#include "sandbox_process.hpp"
#include "sandbox_session.hpp"

namespace quorvane {
namespace {

using namespace std::chrono_literals;

using testing::MemoryCredentialStore;

// Each test gets a new fixture, so an account switch or a logged request in one does not reach the
// next.
class DxTradeBrokerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox = testing::SandboxProcess::start(nlohmann::json::object());
    ASSERT_TRUE(sandbox);
    // Credentials are filed under the origin of the platform's URL, which must match the base URL
    // configured below for connect to find them.
    ASSERT_TRUE(
        store_credentials(credentials, *platform_origin(sandbox->base_url()), "demo", "demo").ok());
    // The added slash has to be gone again from what base_url() returns.
    config.broker.base_url = sandbox->base_url() + "/";
    config.account.id = "DXP-1001";
  }

  std::unique_ptr<testing::SandboxProcess> sandbox;
  MemoryCredentialStore credentials;
  Config config;
  DxTradeSettings settings = scaled_dxtrade_settings(0.05);
};

TEST_F(DxTradeBrokerTest, ConnectLeavesASessionForLaterRequests) {
  auto connection = connect_dxtrade(config, credentials, settings);
  ASSERT_TRUE(connection.ok()) << connection.error().display();
  // The connection holds the broker through a more general type, while tokens, cookies and
  // tracking id need the concrete class.
  auto* broker = dynamic_cast<DxTradeBroker*>(connection->broker.get());
  ASSERT_NE(broker, nullptr);
  EXPECT_EQ(broker->broker_name(), "dxtrade");
  EXPECT_EQ(broker->base_url(), sandbox->base_url());
  // 36 characters is the length of a UUID in its hyphenated text form.
  EXPECT_EQ(broker->tracking_id().size(), 36u);
  EXPECT_EQ(broker->default_stock_route(), std::optional<std::string>("SMART"));
  EXPECT_EQ(broker->trading_account(), std::optional<std::string>("DXP-1001"));
  // The broker's own fetches give empty lists here; the two positions come with the connection's
  // collected state.
  EXPECT_TRUE(broker->fetch_positions()->empty());
  EXPECT_TRUE(broker->fetch_open_orders()->empty());
  EXPECT_EQ(connection->state.positions.size(), 2u);

  // Headers are checked by position as well as by value, so reordering them in xhr_headers fails
  // here.
  const HeaderList headers = xhr_headers(*broker);
  ASSERT_EQ(headers.size(), 16u);
  EXPECT_EQ(headers[5],
            (std::pair<std::string, std::string>{"X-CSRF-Token", broker->csrf_token()}));
  EXPECT_EQ(headers[6], (std::pair<std::string, std::string>{"X-Atmosphere-tracking-id",
                                                             broker->tracking_id()}));
  EXPECT_EQ(headers[15].first, "Cookie");
  EXPECT_NE(headers[15].second.find("DXTFID="), std::string::npos);

  // The switch stores the account and the cookies its reply sets.
  ASSERT_TRUE(broker->switch_account("DXP-1002").ok());
  EXPECT_EQ(broker->trading_account(), std::optional<std::string>("DXP-1002"));
  EXPECT_NE(broker->current_cookie_header().find("DXTACCOUNT=DXP-1002"), std::string::npos);
  // An error status is a refusal: the account the requests go to stays.
  const auto refused = broker->switch_account("NO-SUCH");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().display(),
            "HTTP error: account NO-SUCH could not be made current: 404 "
            "{\"description\":\"No account NO-SUCH\",\"errorCode\":\"ACCOUNT_NOT_FOUND\"}");
  EXPECT_EQ(broker->trading_account(), std::optional<std::string>("DXP-1002"));
}

TEST_F(DxTradeBrokerTest, EventStreamDeliversIdleAndEndsWhenTheReceiverGoes) {
  auto connection = connect_dxtrade(config, credentials, settings);
  ASSERT_TRUE(connection.ok()) << connection.error().display();
  auto stream = connection->start_event_stream();
  ASSERT_TRUE(stream.ok());
  // First what the platform pushed after the switch, then Idle once the
  // reader has waited 250 ms in silence (the sandbox's heartbeat is rarer).
  bool switched = false;
  bool idle = false;
  // Other events may come first, so the loop reads on until Idle. A wait of 3 s is far above the
  // 250 ms of silence needed, so running out of time means a stuck reader.
  while (!idle) {
    auto taken = stream->events.take_for(3s);
    ASSERT_EQ(taken.status, TakeStatus::Value);
    switched = switched || std::holds_alternative<event::AccountSwitched>(*taken.value);
    idle = std::holds_alternative<event::Idle>(*taken.value);
  }
  EXPECT_TRUE(switched);
  // The thread is moved out first so it can be joined after the receiver is destroyed. Joining
  // while the receiver still lived could wait forever, since its going is what ends the reader.
  DetachedThread reader = std::move(stream->thread);
  { auto dropped = std::move(stream->events); }
  reader.join();
}

TEST_F(DxTradeBrokerTest, ConnectErrorsBeforeAnyRequest) {
  MemoryCredentialStore empty;
  auto no_credentials = connect_dxtrade(config, empty, settings);
  ASSERT_FALSE(no_credentials.ok());
  EXPECT_TRUE(no_credentials.error().display().starts_with(
      "config error: Failed to load username from keyring: "));
  // An empty log shows that the missing login was noticed before anything was sent.
  EXPECT_TRUE(sandbox->request_log().empty());
}

}  // namespace
}  // namespace quorvane
