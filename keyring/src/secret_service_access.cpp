// The freedesktop Secret Service (GNOME Keyring, KWallet) through libsecret.
// Items carry the attributes service=<service> and username=<entry>, so
// `secret-tool lookup service quorvane username password` finds them too.
#include "secret_service_access.hpp"

#include <fmt/format.h>
// The item-path calls (searching without making an object per item, fetching
// several secrets in one call) are outside libsecret's frozen API, though
// unchanged since 0.7; they halve the round trips of a look-up.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <memory>
#include <optional>
#include <vector>

namespace quorvane {

namespace {

// Items are matched by their two attributes only, so entries that a user
// stored with secret-tool are found as well.
const SecretSchema kSchema = {
    "org.quorvane.Credential",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

struct GObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashTableRelease {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueRelease {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct PathListRelease {
  void operator()(gchar** paths) const { g_strfreev(paths); }
};

// Whether libsecret failed because the Secret Service could not be reached
// at all: the session bus could not be connected or went away (GIO errors),
// or nothing on the bus provides the service and none could be started.
// Anything the service itself answered is a refusal.
bool service_unreachable(const GError* error) {
  if (error->domain == G_IO_ERROR) {
    return true;
  }
  if (error->domain != G_DBUS_ERROR) {
    return false;
  }
  switch (error->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_NO_SERVER:
    case G_DBUS_ERROR_DISCONNECTED:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FORK_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
      return true;
    default:
      return false;
  }
}

// Takes ownership of the GError and turns it into the store's error value:
// Io when the service could not be reached, Config otherwise.
BrokerError take_error(GError* error) {
  BrokerError result = service_unreachable(error) ? BrokerError::io(error->message)
                                                  : BrokerError::config(error->message);
  g_error_free(error);
  return result;
}

BrokerError collection_locked(const std::string& service, const std::string& user) {
  return BrokerError::config(fmt::format(
      "The Secret Service collection holding {} of {} is locked; unlock it (for example by "
      "logging in to the desktop session or with your keyring manager) and try again",
      user, service));
}

std::unique_ptr<GHashTable, HashTableRelease> attributes_for(const std::string& service,
                                                             const std::string& user) {
  return std::unique_ptr<GHashTable, HashTableRelease>(secret_attributes_build(
      &kSchema, "service", service.c_str(), "username", user.c_str(), nullptr));
}

using PathList = std::unique_ptr<gchar*, PathListRelease>;

// The paths of the unlocked items under (service, user), searched without
// unlocking anything. libsecret's own look-up answers both "no such item" and
// "item in a locked collection" with no value; the search tells them apart,
// and each gets its own message.
Result<PathList> unlocked_items(SecretService* secret_service, const std::string& service,
                                const std::string& user) {
  gchar** unlocked = nullptr;
  gchar** locked = nullptr;
  GError* error = nullptr;
  secret_service_search_for_dbus_paths_sync(secret_service, &kSchema,
                                            attributes_for(service, user).get(), nullptr, &unlocked,
                                            &locked, &error);
  PathList unlocked_paths(unlocked);
  const PathList locked_paths(locked);
  if (error != nullptr) {
    return take_error(error);
  }
  if (unlocked != nullptr && unlocked[0] != nullptr) {
    return unlocked_paths;
  }
  if (locked != nullptr && locked[0] != nullptr) {
    return collection_locked(service, user);
  }
  return BrokerError::config(
      fmt::format("No entry for {} of {} in the Secret Service", user, service));
}

}  // namespace

Result<void> store_secret(const std::string& service, const std::string& user,
                          const std::string& secret) {
  std::unique_ptr<SecretValue, ValueRelease> value(
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  const auto attributes = attributes_for(service, user);
  const std::string label = fmt::format("{} {}", service, user);
  GError* error = nullptr;
  // An item with the same attributes is replaced.
  secret_password_storev_binary_sync(&kSchema, attributes.get(), SECRET_COLLECTION_DEFAULT,
                                     label.c_str(), value.get(), nullptr, &error);
  if (error != nullptr) {
    return take_error(error);
  }
  return {};
}

Result<bool> secret_exists(const std::string& service, const std::string& user) {
  GError* error = nullptr;
  std::unique_ptr<SecretService, GObjectRelease> secret_service(
      secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error));
  if (error != nullptr) {
    return take_error(error);
  }
  gchar** unlocked = nullptr;
  gchar** locked = nullptr;
  secret_service_search_for_dbus_paths_sync(secret_service.get(), &kSchema,
                                            attributes_for(service, user).get(), nullptr, &unlocked,
                                            &locked, &error);
  const PathList unlocked_paths(unlocked);
  const PathList locked_paths(locked);
  if (error != nullptr) {
    return take_error(error);
  }
  return (unlocked != nullptr && unlocked[0] != nullptr) ||
         (locked != nullptr && locked[0] != nullptr);
}

Result<void> remove_secret(const std::string& service, const std::string& user) {
  GError* error = nullptr;
  secret_password_clearv_sync(&kSchema, attributes_for(service, user).get(), nullptr, &error);
  if (error != nullptr) {
    return take_error(error);
  }
  return {};
}

// One search per user, then every secret found in one call: round trips to
// the service are most of what a look-up costs.
std::vector<Result<std::string>> look_up_secrets(const std::string& service,
                                                 const std::vector<std::string>& users) {
  std::vector<Result<std::string>> answers;
  GError* error = nullptr;
  std::unique_ptr<SecretService, GObjectRelease> secret_service(
      secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error));
  if (error != nullptr) {
    answers.emplace_back(take_error(error));
    return answers;
  }
  std::vector<PathList> found;
  std::optional<BrokerError> failure;
  for (const std::string& user : users) {
    auto items = unlocked_items(secret_service.get(), service, user);
    if (!items) {
      failure = std::move(items).error();
      break;
    }
    found.push_back(std::move(*items));
  }
  if (!found.empty()) {
    std::vector<const gchar*> paths;
    for (const PathList& items : found) {
      paths.push_back(items.get()[0]);
    }
    paths.push_back(nullptr);
    std::unique_ptr<GHashTable, HashTableRelease> secrets(
        secret_service_get_secrets_for_dbus_paths_sync(secret_service.get(), paths.data(), nullptr,
                                                       &error));
    if (error != nullptr) {
      answers.emplace_back(take_error(error));
      return answers;
    }
    for (std::size_t at = 0; at < found.size(); ++at) {
      auto* value = static_cast<SecretValue*>(g_hash_table_lookup(secrets.get(), paths[at]));
      if (value == nullptr) {
        // Locked between the search and the fetch.
        answers.emplace_back(collection_locked(service, users[at]));
        return answers;
      }
      gsize length = 0;
      const gchar* data = secret_value_get(value, &length);
      answers.emplace_back(std::string(data, length));
    }
  }
  if (failure) {
    answers.emplace_back(std::move(*failure));
  }
  return answers;
}

}  // namespace quorvane
