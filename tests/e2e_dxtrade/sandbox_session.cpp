/*
 * Sets up a logged-in DXtrade broker against a freshly started sandbox process and gives tests the
 * means to watch both ends of it. The scenario goes to the sandbox first, since its base URL then
 * feeds both the stored credentials and the configuration used to connect. After that, a test
 * reads what the platform received through a cursor into the request log, and follows what the
 * broker reports by applying stream events to a state.
 */
#include "sandbox_session.hpp"

#include <gtest/gtest.h>

#include "config/credential_keys.hpp"
#include "dxtrade/auth/dxtrade_connect.hpp"
#include "dxtrade/scenario.hpp"

namespace quorvane::testing {

nlohmann::json scenario_with(const nlohmann::json& changes) {
  nlohmann::json dxtrade = sandbox::dxtrade::default_scenario();
  // In a merge patch a null removes the member and an array replaces the old one whole.
  dxtrade.merge_patch(changes);
  return {{"dxtrade", std::move(dxtrade)}};
}

std::vector<nlohmann::json> SandboxSession::new_requests() {
  auto log = sandbox->request_log();
  // The log is read whole each time, so the cursor skips what was already returned: with 3 seen
  // and 5 logged, the last 2 come back and the cursor becomes 5.
  std::vector<nlohmann::json> fresh(log.begin() + static_cast<std::ptrdiff_t>(requests_seen),
                                    log.end());
  requests_seen = log.size();
  return fresh;
}

std::unique_ptr<SandboxSession> open_sandbox_session(const nlohmann::json& changes) {
  auto session = std::make_unique<SandboxSession>();
  session->sandbox = SandboxProcess::start(scenario_with(changes));
  if (!session->sandbox) {
    ADD_FAILURE() << "the sandbox did not start";
    return nullptr;
  }
  MemoryCredentialStore credentials;
  EXPECT_TRUE(
      store_credentials(credentials, *platform_origin(session->sandbox->base_url()), "demo", "demo")
          .ok());
  Config config;
  config.broker.base_url = session->sandbox->base_url();
  config.account.id = "DXP-1001";
  auto connection = connect_dxtrade(config, credentials, scaled_dxtrade_settings(0.05));
  if (!connection) {
    ADD_FAILURE() << connection.error().display();
    return nullptr;
  }
  session->connection = std::make_unique<BrokerConnection>(std::move(*connection));
  // Borrowed from the connection, which must outlive its use; null if the broker is of another
  // type.
  session->broker = dynamic_cast<DxTradeBroker*>(session->connection->broker.get());
  // Called only to move the cursor past the requests made while connecting.
  session->new_requests();
  return session;
}

std::unique_ptr<DxTradeBroker> bare_broker(const SandboxProcess& sandbox,
                                           std::optional<std::string> account) {
  auto agent = HttpClient::create("quorvane-test");
  EXPECT_TRUE(agent.ok());
  return std::make_unique<DxTradeBroker>(DxTradeSession{sandbox.base_url(),
                                                        "token",
                                                        "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
                                                        std::string("SMART"),
                                                        std::move(agent).value(),
                                                        {},
                                                        std::move(account)});
}

bool apply_until(EventStream& stream, BrokerState& state,
                 const std::function<bool(const BrokerState&)>& done,
                 std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Tested before the first take, so a state that already qualifies consumes no event.
  while (!done(state)) {
    auto taken = stream.events.take_until(deadline);
    if (taken.status != TakeStatus::Value) {
      return false;
    }
    apply_event(state, std::move(*taken.value));
  }
  return true;
}

}  // namespace quorvane::testing
