/*
 * Builds an empty account picture and answers questions about its current account; a missing
 * account yields nothing rather than an empty id.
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

bool is_current_account(const BrokerState& state, const std::string& account_id) {
  return account_id.empty() || !state.current_account || state.current_account->id == account_id;
}

}  // namespace quorvane
