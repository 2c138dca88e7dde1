#include "config/credential_store.hpp"

#include <fmt/format.h>

namespace quorvane {

namespace {

constexpr const char* kUsernameEntry = "username";
constexpr const char* kPasswordEntry = "password";

}  // namespace

Result<void> store_credentials(CredentialStore& store, const std::string& username,
                               const std::string& password) {
  auto stored = store.set_secret(kCredentialService, kUsernameEntry, username);
  if (!stored) {
    return BrokerError::config(
        fmt::format("Failed to save username to keyring: {}", stored.error().message()));
  }
  stored = store.set_secret(kCredentialService, kPasswordEntry, password);
  if (!stored) {
    return BrokerError::config(
        fmt::format("Failed to save password to keyring: {}", stored.error().message()));
  }
  return {};
}

Result<std::pair<std::string, std::string>> load_credentials(CredentialStore& store) {
  auto username = store.get_secret(kCredentialService, kUsernameEntry);
  if (!username) {
    return BrokerError::config(
        fmt::format("Failed to load username from keyring: {}", username.error().message()));
  }
  auto password = store.get_secret(kCredentialService, kPasswordEntry);
  if (!password) {
    return BrokerError::config(
        fmt::format("Failed to load password from keyring: {}", password.error().message()));
  }
  return std::pair{std::move(*username), std::move(*password)};
}

}  // namespace quorvane
