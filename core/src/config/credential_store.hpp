#pragma once

#include <memory>
#include <string>
#include <utility>

#include "broker/result.hpp"

namespace quorvane {

// Secrets keyed by (service, user). Errors carry the store's own message in
// a Config error.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual Result<void> set_secret(const std::string& service, const std::string& user,
                                  const std::string& secret) = 0;
  virtual Result<std::string> get_secret(const std::string& service, const std::string& user) = 0;
};

// The operating system's store: Secret Service on Linux, Credential Manager
// on Windows, Keychain on macOS.
std::unique_ptr<CredentialStore> make_system_credential_store();

inline constexpr const char* kCredentialService = "quorvane";

// Stores the user name, then (only if that worked) the password. Errors read
// "Failed to save username to keyring: …" / "Failed to save password to keyring: …".
Result<void> store_credentials(CredentialStore& store, const std::string& username,
                               const std::string& password);

// Reads the user name, then the password. Errors read
// "Failed to load username from keyring: …" / "Failed to load password from keyring: …".
Result<std::pair<std::string, std::string>> load_credentials(CredentialStore& store);

}  // namespace quorvane
