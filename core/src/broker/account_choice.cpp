/*
 * Looks an account up by id in the broker's list and words the Config error for an id that is not
 * there. Both functions only read the list passed in and keep no state.
 */
#include "broker/account_choice.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace quorvane {

const Account* find_account(const std::vector<Account>& accounts, const std::string& id) {
  const auto found = std::find_if(accounts.begin(), accounts.end(),
                                  [&](const Account& account) { return account.id == id; });
  // Points into the caller's vector, so it dangles once that vector is destroyed or reallocates.
  return found == accounts.end() ? nullptr : &*found;
}

BrokerError unknown_account(const std::string& id, const std::vector<Account>& accounts) {
  // Without this case the message would end in a bare colon.
  if (accounts.empty()) {
    return BrokerError::config(
        fmt::format("account {} is not among the accounts the broker lists (it listed none)", id));
  }
  std::vector<std::string> ids;
  ids.reserve(accounts.size());
  for (const Account& account : accounts) {
    ids.push_back(account.id);
  }
  return BrokerError::config(fmt::format(
      "account {} is not among the accounts the broker lists: {}", id, fmt::join(ids, ", ")));
}

}  // namespace quorvane
