#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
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
  // Whether the broker has sent the positions and the orders of the current
  // account: a list that arrived empty says there are none, a list that
  // never arrived says nothing. The metrics have arrived when present.
  bool positions_received = false;
  bool orders_received = false;
  friend bool operator==(const BrokerState&, const BrokerState&) = default;
};

BrokerState new_state();

// The parts of the current account's picture that the broker sends on its
// own, each of which may be missing when a broker is slow or silent.
enum class AccountPart { Metrics, Positions, Orders };

// True once the broker has sent that part for the current account.
bool part_received(const BrokerState& state, AccountPart part);

// The part's name in messages: "metrics", "positions", "orders".
std::string_view part_name(AccountPart part);

// Applies one event; never fails.
void apply_event(BrokerState& state, BrokerEvent event);

std::optional<std::string> current_account_id(const BrokerState& state);

// True when account_id is empty, no account is current, or it is the current one.
bool is_current_account(const BrokerState& state, const std::string& account_id);

}  // namespace quorvane
