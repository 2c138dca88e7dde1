/*
 * Saves and loads the login as two entries of one service in whatever CredentialStore it is given.
 * Both directions name the failed step through in_context, which keeps the difference between an
 * unreachable store and a refusal, because load_config decides by it whether to fall back to the
 * file's login.
 */
#include "config/credential_store.hpp"

#include <fmt/format.h>

namespace quorvane {

namespace {

// These names are the lookup keys of saved entries; after a change, logins stored earlier would no
// longer be found.
constexpr const char* kUsernameEntry = "username";
constexpr const char* kPasswordEntry = "password";

// `error` behind `context`, keeping what it says about the store's reach.
BrokerError in_context(const char* context, const BrokerError& error) {
  std::string message = fmt::format("{}: {}", context, error.message());
  return store_unreachable(error) ? BrokerError::io(std::move(message))
                                  : BrokerError::config(std::move(message));
}

}  // namespace

std::vector<Result<std::string>> CredentialStore::get_secrets(
    const std::string& service, const std::vector<std::string>& users) {
  std::vector<Result<std::string>> secrets;
  for (const std::string& user : users) {
    secrets.push_back(get_secret(service, user));
    // The list can thus be shorter than `users`: if the first of two fails, it holds just that
    // failure.
    if (!secrets.back()) {
      break;
    }
  }
  return secrets;
}

bool store_unreachable(const BrokerError& error) {
  return error.kind() == BrokerError::Kind::Io;
}

Result<void> store_credentials(CredentialStore& store, const std::string& username,
                               const std::string& password) {
  auto stored = store.set_secret(kCredentialService, kUsernameEntry, username);
  if (!stored) {
    return in_context("Failed to save username to keyring", stored.error());
  }
  // If this fails, the user name set above stays in the store; a later attempt sets both again.
  stored = store.set_secret(kCredentialService, kPasswordEntry, password);
  if (!stored) {
    return in_context("Failed to save password to keyring", stored.error());
  }
  return {};
}

Result<std::pair<std::string, std::string>> load_credentials(CredentialStore& store) {
  std::vector<Result<std::string>> secrets =
      store.get_secrets(kCredentialService, {kUsernameEntry, kPasswordEntry});
  const char* const contexts[] = {"Failed to load username from keyring",
                                  "Failed to load password from keyring"};
  for (std::size_t entry = 0; entry < 2; ++entry) {
    // A failure would have returned in an earlier round, so this catches an override that gave too
    // few answers and keeps the index within the list.
    if (entry == secrets.size()) {
      return BrokerError::config(fmt::format("{}: the store gave no answer", contexts[entry]));
    }
    if (!secrets[entry]) {
      return in_context(contexts[entry], secrets[entry].error());
    }
  }
  return std::pair{std::move(*secrets[0]), std::move(*secrets[1])};
}

}  // namespace quorvane
