#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "broker/broker_connection.hpp"
#include "config/fake_credential_store.hpp"
#include "dxtrade/dxtrade_broker.hpp"
#include "sandbox_process.hpp"

namespace quorvane::testing {

// A credential store that lives in memory only.
using MemoryCredentialStore = FakeCredentialStore;

// The sandbox's default scenario with `changes` merged into its dxtrade
// member (a JSON merge patch), as a whole scenario document.
nlohmann::json scenario_with(const nlohmann::json& changes);

// A sandbox and a DXtrade connection to it as demo on DXP-1001, with the
// protocol's waits shortened.
struct SandboxSession {
  std::unique_ptr<SandboxProcess> sandbox;
  std::unique_ptr<BrokerConnection> connection;
  DxTradeBroker* broker = nullptr;
  std::size_t requests_seen = 0;

  // The requests the sandbox logged since the last call (or since connect).
  std::vector<nlohmann::json> new_requests();
};

// Fails the calling test (and returns null) when the sandbox does not start
// or the connection fails.
std::unique_ptr<SandboxSession> open_sandbox_session(
    const nlohmann::json& changes = nlohmann::json::object());

// A broker for the sandbox without a login, for replies that sandbox
// faults serve before any session check.
std::unique_ptr<DxTradeBroker> bare_broker(const SandboxProcess& sandbox,
                                           std::optional<std::string> account = "DXP-1001");

// Takes events from the stream and applies them to the state until `done`
// holds for the state, the stream ends or the time is up; true when done.
bool apply_until(EventStream& stream, BrokerState& state,
                 const std::function<bool(const BrokerState&)>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace quorvane::testing
