#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dxtrade/scenario.hpp"

namespace quorvane::sandbox::dxtrade {

// One push message as the platform writes it: its type and its JSON text.
struct PushMessage {
  std::string type;
  std::string json;
};

// Account id to asset type to route name.
using RouteTable = std::map<std::string, std::map<std::string, std::string>>;

PushMessage envelope(const std::string& type, const nlohmann::json& account_id,
                     const nlohmann::json& body);

// What the platform sends once a push connection is open: accounts, routes,
// instruments, then metrics, positions and orders of the current account,
// then one QUOTE message per quote. current may be null (no current account).
std::vector<PushMessage> initial_messages(const Scenario& scenario, const ScenarioAccount* current,
                                          const RouteTable& routes);

// What the platform pushes on open connections after an account switch.
std::vector<PushMessage> switch_messages(const Scenario& scenario, const ScenarioAccount& current);

}  // namespace quorvane::sandbox::dxtrade
