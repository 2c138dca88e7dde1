/*
 * Checks the account a connect ended on and lets it through when live trading is allowed or the
 * account is marked as paper.
 */
#include "dxtrade/auth/live_account_guard.hpp"

namespace quorvane {

Result<void> check_live_account_guard(const BrokerState& state, bool allow_live) {
  if (allow_live) {
    return {};
  }
  if (!state.current_account) {
    return BrokerError::live_account_guard("unknown", std::nullopt);
  }
  // Only a flag equal to true passes.
  if (state.current_account->paper_money != true) {
    return BrokerError::live_account_guard(state.current_account->id,
                                           state.current_account->paper_money);
  }
  return {};
}

}  // namespace quorvane
