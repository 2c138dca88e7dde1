#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "broker/result.hpp"

namespace quorvane {

// Secrets keyed by (service, user). Errors carry the store's own message: an
// Io error when the store could not be reached at all (see
// store_unreachable), a Config error for every other failure.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual Result<void> set_secret(const std::string& service, const std::string& user,
                                  const std::string& secret) = 0;
  virtual Result<std::string> get_secret(const std::string& service, const std::string& user) = 0;

  // The secrets of several users of one service, in order, up to and
  // including the first failure, which ends the list. This reads them one by
  // one; a store that can answer them all in one request does so.
  virtual std::vector<Result<std::string>> get_secrets(const std::string& service,
                                                       const std::vector<std::string>& users);
};

// The operating system's store: Secret Service on Linux, Credential Manager
// on Windows, Keychain on macOS.
std::unique_ptr<CredentialStore> make_system_credential_store();

inline constexpr const char* kCredentialService = "quorvane";

// Whether a store error says that the store could not be reached at all (no
// session bus, no Secret Service on it, its helper program cannot be
// started), rather than that it answered with a refusal (no such entry, a
// locked collection, a refused write).
bool store_unreachable(const BrokerError& error);

// Stores the user name, then (only if that worked) the password. Errors read
// "Failed to save username to keyring: …" / "Failed to save password to keyring: …",
// Io errors when the store could not be reached.
Result<void> store_credentials(CredentialStore& store, const std::string& username,
                               const std::string& password);

// Reads the user name, then the password (one request where the store allows
// it). Errors read "Failed to load username from keyring: …" /
// "Failed to load password from keyring: …", Io errors when the store could
// not be reached.
Result<std::pair<std::string, std::string>> load_credentials(CredentialStore& store);

}  // namespace quorvane
