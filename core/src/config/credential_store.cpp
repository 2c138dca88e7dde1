#include "config/credential_store.hpp"

#include <fmt/format.h>

#include "config/credential_keys.hpp"

namespace quorvane {

namespace {

using Credentials = std::pair<std::string, std::string>;

// `error` behind `context`, keeping what it says about the store's reach.
BrokerError in_context(const char* context, const BrokerError& error) {
  std::string message = fmt::format("{}: {}", context, error.message());
  return store_unreachable(error) ? BrokerError::io(std::move(message))
                                  : BrokerError::config(std::move(message));
}

Result<void> store_pair(CredentialStore& store, const std::string& service,
                        const std::string& username, const std::string& password) {
  auto stored = store.set_secret(service, std::string(kUsernameEntry), username);
  if (!stored) {
    return in_context("Failed to save username to keyring", stored.error());
  }
  stored = store.set_secret(service, std::string(kPasswordEntry), password);
  if (!stored) {
    return in_context("Failed to save password to keyring", stored.error());
  }
  return {};
}

// The pair under `service`; on failure `username_failed` says whether it was
// the user name that could not be read.
Result<Credentials> read_pair(CredentialStore& store, const std::string& service,
                              bool& username_failed) {
  std::vector<Result<std::string>> secrets =
      store.get_secrets(service, {std::string(kUsernameEntry), std::string(kPasswordEntry)});
  const char* const contexts[] = {"Failed to load username from keyring",
                                  "Failed to load password from keyring"};
  for (std::size_t entry = 0; entry < 2; ++entry) {
    if (entry == secrets.size()) {
      username_failed = entry == 0;
      return BrokerError::config(fmt::format("{}: the store gave no answer", contexts[entry]));
    }
    if (!secrets[entry]) {
      username_failed = entry == 0;
      return in_context(contexts[entry], secrets[entry].error());
    }
  }
  return Credentials{std::move(*secrets[0]), std::move(*secrets[1])};
}

// Takes the pair of earlier versions over for `origin`, or gives nothing when
// there is none. Once stored as the origin's own pair, the old
// entries go, so that no other platform can take them after this one.
Result<std::optional<Credentials>> adopt_legacy_pair(CredentialStore& store,
                                                     const std::string& origin,
                                                     std::ostream& notices) {
  const std::string legacy(kLegacyCredentialService);
  bool username_failed = false;
  auto legacy_pair = read_pair(store, legacy, username_failed);
  if (!legacy_pair) {
    // An old pair that is there but cannot be read (in a locked collection)
    // is what the user has to hear about; none at all is no failure here.
    auto exists = store.has_secret(legacy, std::string(kUsernameEntry));
    if (username_failed && exists && *exists) {
      return std::move(legacy_pair).error();
    }
    return std::optional<Credentials>();
  }
  if (auto stored =
          store_pair(store, credential_service(origin), legacy_pair->first, legacy_pair->second);
      !stored) {
    return std::move(stored).error();
  }
  notices << fmt::format(
      "The user name and password stored by an earlier version are now kept for {} only\n", origin);
  for (const std::string_view entry : {kPasswordEntry, kUsernameEntry}) {
    if (auto removed = store.remove_secret(legacy, std::string(entry)); !removed) {
      notices << fmt::format(
          "Warning: the earlier entry {} of the service {} could not be removed ({}); remove it "
          "so that no other platform takes it over\n",
          entry, legacy, removed.error().message());
      break;
    }
  }
  return std::optional(std::move(*legacy_pair));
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

Result<void> store_credentials(CredentialStore& store, const std::string& origin,
                               const std::string& username, const std::string& password) {
  return store_pair(store, credential_service(origin), username, password);
}

Result<Credentials> load_credentials(CredentialStore& store, const std::string& origin,
                                     std::ostream& notices) {
  const std::string service = credential_service(origin);
  bool username_failed = false;
  auto own = read_pair(store, service, username_failed);
  if (own || !username_failed || store_unreachable(own.error())) {
    return own;
  }
  // Only a platform with no user name of its own takes the old pair over;
  // one whose entry exists but could not be read keeps that failure.
  auto exists = store.has_secret(service, std::string(kUsernameEntry));
  if (!exists || *exists) {
    return own;
  }
  auto adopted = adopt_legacy_pair(store, origin, notices);
  if (!adopted) {
    return std::move(adopted).error();
  }
  if (!*adopted) {
    return own;
  }
  return std::move(**adopted);
}

}  // namespace quorvane
