/*
 * Answers questions about a BrokerState without changing it. An absent current account gives no
 * id, yet counts as a match for every id, as an empty account_id does.
 */
#include "state/broker_state.hpp"

namespace quorvane {

BrokerState new_state() {
  return BrokerState{};
}

std::optional<std::string> current_account_id(const BrokerState& state) {
  if (!state.current_account) {
    return std::nullopt;
  }
  return state.current_account->id;
}

bool part_received(const BrokerState& state, AccountPart part) {
  switch (part) {
    case AccountPart::Metrics:
      return state.metrics.has_value();
    case AccountPart::Positions:
      // This flag, not the list's size, is the answer, since an account without positions also has
      // an empty list.
      return state.positions_received;
    case AccountPart::Orders:
      return state.orders_received;
  }
  // Reached only by a value outside the enumeration.
  return false;
}

std::string_view part_name(AccountPart part) {
  switch (part) {
    case AccountPart::Metrics:
      return "metrics";
    case AccountPart::Positions:
      return "positions";
    case AccountPart::Orders:
      return "orders";
  }
  return "?";
}

bool is_current_account(const BrokerState& state, const std::string& account_id) {
  return account_id.empty() || !state.current_account || state.current_account->id == account_id;
}

}  // namespace quorvane
