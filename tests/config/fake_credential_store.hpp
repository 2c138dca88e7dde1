#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>

#include "config/credential_store.hpp"

namespace quorvane::testing {

// An in-memory store that can be told to refuse writes, reads or removals,
// or to be out of reach altogether.
class FakeCredentialStore final : public CredentialStore {
 public:
  std::set<std::string> refused_users;
  // Entries (service, user) that exist but cannot be read, as in a locked
  // collection.
  std::set<std::pair<std::string, std::string>> unreadable;
  bool refuse_removals = false;
  bool unreachable = false;
  std::map<std::pair<std::string, std::string>, std::string> secrets;
  int writes = 0;

  Result<void> set_secret(const std::string& service, const std::string& user,
                          const std::string& secret) override {
    ++writes;
    if (unreachable) {
      return BrokerError::io("no bus");
    }
    if (refused_users.count(user) > 0) {
      return BrokerError::config("store refused " + user);
    }
    secrets[{service, user}] = secret;
    return {};
  }

  Result<std::string> get_secret(const std::string& service, const std::string& user) override {
    if (unreadable.count({service, user}) > 0) {
      return BrokerError::config("locked " + user + " of " + service);
    }
    const auto found = secrets.find({service, user});
    if (found == secrets.end()) {
      return BrokerError::config("no entry " + user);
    }
    return found->second;
  }

  Result<bool> has_secret(const std::string& service, const std::string& user) override {
    if (unreachable) {
      return BrokerError::io("no bus");
    }
    return unreadable.count({service, user}) > 0 || secrets.count({service, user}) > 0;
  }

  Result<void> remove_secret(const std::string& service, const std::string& user) override {
    if (refuse_removals) {
      return BrokerError::config("store refused removing " + user);
    }
    secrets.erase({service, user});
    return {};
  }
};

}  // namespace quorvane::testing
