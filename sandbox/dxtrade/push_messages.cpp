/*
 * Turns a loaded Scenario into the ordered messages a push connection sends. Each message is
 * wrapped by envelope and serialized at once, so callers get finished text. The opening sequence
 * and the account switch share the same helpers for the account list and per-account data.
 */
#include "dxtrade/push_messages.hpp"

namespace quorvane::sandbox::dxtrade {

namespace {

using nlohmann::json;

PushMessage accounts_message(const Scenario& scenario, const ScenarioAccount* current) {
  json available = json::array();
  for (const auto& account : scenario.accounts) {
    available.push_back(account.wire);
  }
  json body = {{"currentAccount", current ? current->wire : json()},
               {"availableAccounts", std::move(available)}};
  // With no current account both the envelope's accountId and currentAccount are JSON null.
  return envelope("ACCOUNTS", current ? current->wire.at("id") : json(), body);
}

void add_account_data(std::vector<PushMessage>& messages, const ScenarioAccount& account) {
  const json& id = account.wire.at("id");
  // Null metrics mean the scenario gave none, so the message is left out; positions and orders go
  // out even when empty.
  if (!account.metrics.is_null()) {
    messages.push_back(envelope("ACCOUNT_METRICS", id, {{"allMetrics", account.metrics}}));
  }
  messages.push_back(envelope("POSITIONS", id, account.positions));
  messages.push_back(envelope("ORDERS", id, account.orders));
}

}  // namespace

PushMessage envelope(const std::string& type, const json& account_id, const json& body) {
  json message = {{"type", type}, {"accountId", account_id}, {"body", body}};
  // Compact output; the replace handler puts U+FFFD in place of invalid UTF-8, where the default
  // handler would throw.
  return {type, message.dump(-1, ' ', false, json::error_handler_t::replace)};
}

std::vector<PushMessage> initial_messages(const Scenario& scenario, const ScenarioAccount* current,
                                          const RouteTable& routes) {
  std::vector<PushMessage> messages;
  messages.push_back(accounts_message(scenario, current));
  json route_body = json::object();
  for (const auto& [account_id, by_type] : routes) {
    // An account without routes gets no key at all, not an empty object.
    if (!by_type.empty()) {
      route_body[account_id] = by_type;
    }
  }
  messages.push_back(envelope("ZARO_DEFAULT_BROKERAGE_ROUTING", json(),
                              {{"defaultRoutes", std::move(route_body)}}));
  messages.push_back(envelope("INSTRUMENTS", json(), scenario.instruments));
  if (current) {
    add_account_data(messages, *current);
  }
  for (const auto& quote : scenario.quotes) {
    messages.push_back(envelope("QUOTE", json(), json::array({quote})));
  }
  return messages;
}

std::vector<PushMessage> switch_messages(const Scenario& scenario, const ScenarioAccount& current) {
  std::vector<PushMessage> messages;
  // The envelope keeps the id's JSON type while the body carries its text: id 42 gives 42 and
  // "42".
  messages.push_back(
      envelope("ACCOUNT_SWITCHED", current.wire.at("id"), {{"accountId", current.id}}));
  messages.push_back(accounts_message(scenario, &current));
  add_account_data(messages, current);
  return messages;
}

}  // namespace quorvane::sandbox::dxtrade
