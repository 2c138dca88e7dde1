// The freedesktop Secret Service (GNOME Keyring, KWallet) through libsecret.
// Items carry the attributes service=<service> and username=<entry>, so
// `secret-tool lookup service quorvane username password` finds them too.
#include "secret_service_access.hpp"

#include <fmt/format.h>
#include <libsecret/secret.h>

#include <memory>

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
struct ItemListRelease {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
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

std::unique_ptr<GHashTable, HashTableRelease> attributes_for(const std::string& service,
                                                             const std::string& user) {
  return std::unique_ptr<GHashTable, HashTableRelease>(secret_attributes_build(
      &kSchema, "service", service.c_str(), "username", user.c_str(), nullptr));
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

// libsecret answers both "no such item" and "item in a locked collection"
// with no value, so the items are searched without unlocking and the two
// cases get their own messages.
Result<std::string> look_up_secret(const std::string& service, const std::string& user) {
  GError* error = nullptr;
  std::unique_ptr<SecretService, GObjectRelease> secret_service(
      secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error));
  if (error != nullptr) {
    return take_error(error);
  }
  const auto attributes = attributes_for(service, user);
  std::unique_ptr<GList, ItemListRelease> items(secret_service_search_sync(
      secret_service.get(), &kSchema, attributes.get(),
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr,
      &error));
  if (error != nullptr) {
    return take_error(error);
  }
  if (items == nullptr) {
    return BrokerError::config(
        fmt::format("No entry for {} of {} in the Secret Service", user, service));
  }
  for (GList* node = items.get(); node != nullptr; node = node->next) {
    auto* item = static_cast<SecretItem*>(node->data);
    std::unique_ptr<SecretValue, ValueRelease> value(secret_item_get_secret(item));
    if (!secret_item_get_locked(item) && value != nullptr) {
      gsize length = 0;
      const gchar* data = secret_value_get(value.get(), &length);
      return std::string(data, length);
    }
  }
  return BrokerError::config(fmt::format(
      "The Secret Service collection holding {} of {} is locked; unlock it (for example by "
      "logging in to the desktop session or with your keyring manager) and try again",
      user, service));
}

}  // namespace quorvane
