#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "models/records.hpp"
#include "state/broker_event.hpp"

namespace quorvane {

// The client-side picture of one broker account. It has one owner at a time
// and changes only through apply_event.
struct BrokerState {
  std::optional<AccountMetrics> metrics;
  std::vector<Account> accounts;
  std::vector<Position> positions;
  std::vector<Order> orders;
  std::vector<Instrument> instruments;
  std::string connection_status = "Disconnected";
  std::vector<std::string> short_locate_destinations;
  std::vector<ShortLocate> short_locates;
  std::optional<Account> current_account;
  std::map<std::string, Quote> quotes;
  std::map<std::string, AccountMetrics> metrics_cache;
  DefaultRoutes default_routes;
  std::map<std::string, std::vector<Position>> buffered_positions;
  std::map<std::string, std::vector<Order>> buffered_orders;
  friend bool operator==(const BrokerState&, const BrokerState&) = default;
};

BrokerState new_state();

// Applies one event; never fails.
void apply_event(BrokerState& state, BrokerEvent event);

std::optional<std::string> current_account_id(const BrokerState& state);

// True when account_id is empty, no account is current, or it is the current one.
bool is_current_account(const BrokerState& state, const std::string& account_id);

}  // namespace quorvane
