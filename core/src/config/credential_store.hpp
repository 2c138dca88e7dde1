#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "broker/result.hpp"

namespace quorvane {

// Secrets keyed by (service, user); which services and users the program
// uses is in config/credential_keys.hpp. Errors carry the store's own
// message: an Io error when the store could not be reached at all (see
// store_unreachable), a Config error for every other failure.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual Result<void> set_secret(const std::string& service, const std::string& user,
                                  const std::string& secret) = 0;
  // A missing entry is a Config error.
  virtual Result<std::string> get_secret(const std::string& service, const std::string& user) = 0;

  // The secrets of several users of one service, in order, up to and
  // including the first failure, which ends the list. This reads them one by
  // one; a store that can answer them all in one request does so.
  virtual std::vector<Result<std::string>> get_secrets(const std::string& service,
                                                       const std::vector<std::string>& users);

  // Whether an entry exists under (service, user), readable or not (an entry
  // in a locked collection exists). Tells a missing entry apart from one
  // that get_secret could not read.
  virtual Result<bool> has_secret(const std::string& service, const std::string& user) = 0;

  // Removes the entry under (service, user); removing one that does not
  // exist succeeds.
  virtual Result<void> remove_secret(const std::string& service, const std::string& user) = 0;
};

// The operating system's store: Secret Service on Linux, Credential Manager
// on Windows, Keychain on macOS.
std::unique_ptr<CredentialStore> make_system_credential_store();

// Whether a store error says that the store could not be reached at all (no
// session bus, no Secret Service on it, its helper program cannot be
// started), rather than that it answered with a refusal (no such entry, a
// locked collection, a refused write).
bool store_unreachable(const BrokerError& error);

// Stores the user name, then (only if that worked) the password, as the pair
// of the platform `origin` (see config/credential_keys.hpp). Errors read
// "Failed to save username to keyring: …" / "Failed to save password to keyring: …",
// Io errors when the store could not be reached.
Result<void> store_credentials(CredentialStore& store, const std::string& origin,
                               const std::string& username, const std::string& password);

// Reads the user name, then the password, of the platform `origin` (one
// request where the store allows it). Errors read
// "Failed to load username from keyring: …" /
// "Failed to load password from keyring: …", Io errors when the store could
// not be reached. When the platform has no user name stored, the pair that
// an earlier version stored for no platform is taken over for `origin`:
// stored again as its pair, removed from the old entries, and one line on
// `notices` names the origin. It is never sent anywhere else after that.
Result<std::pair<std::string, std::string>> load_credentials(CredentialStore& store,
                                                             const std::string& origin,
                                                             std::ostream& notices);

}  // namespace quorvane
