// Runs in a keyring of its own: it locks the default collection, which a
// session without a prompter cannot unlock again.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>

#include "config/secret_service_store.hpp"

namespace quorvane {
namespace {

// A fatal assertion returns from the function it stands in, which must therefore return void; it
// ends this helper but not the test that called it.
void lock_default_collection() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_EQ(error, nullptr) << error->message;
  SecretCollection* collection =
      secret_collection_for_alias_sync(service, "default", SECRET_COLLECTION_NONE, nullptr, &error);
  // An alias that no collection carries gives null without setting an error, so the pointer is
  // checked here and not the error.
  ASSERT_NE(collection, nullptr);
  // The list only borrows the collection: g_list_free releases the list's nodes, and the
  // collection still needs its own unref.
  GList* objects = g_list_append(nullptr, collection);
  secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
  ASSERT_EQ(error, nullptr) << error->message;
  g_list_free(objects);
  g_object_unref(collection);
  g_object_unref(service);
}

TEST(LockedKeyringTest, LockedCollectionIsToldApartFromAMissingEntry) {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    GTEST_SKIP() << "no D-Bus session; run through scripts/with-secret-service.sh";
  }
  const auto store = make_secret_service_store(QUORVANE_KEYRING_PATH);
  // The entry has to be written before the lock. Nothing is ever stored under "password", so after
  // the lock one name stands for a locked entry and the other for a missing one.
  ASSERT_TRUE(store->set_secret("quorvane", "username", "ann").ok());
  lock_default_collection();

  auto username = store->get_secret("quorvane", "username");
  ASSERT_FALSE(username.ok());
  EXPECT_NE(username.error().message().find("is locked"), std::string::npos)
      << username.error().message();

  // Entries are found by their attributes, which stay searchable in a locked collection, so a
  // missing entry is still reported as missing and not as locked.
  auto password = store->get_secret("quorvane", "password");
  ASSERT_FALSE(password.ok());
  EXPECT_EQ(password.error().message(), "No entry for password of quorvane in the Secret Service");

  // A locked entry still exists: no other pair is put in its place.
  auto username_exists = store->has_secret("quorvane", "username");
  ASSERT_TRUE(username_exists.ok()) << username_exists.error().display();
  EXPECT_TRUE(*username_exists);
  auto password_exists = store->has_secret("quorvane", "password");
  ASSERT_TRUE(password_exists.ok()) << password_exists.error().display();
  EXPECT_FALSE(*password_exists);

  // No entry for "password" exists to be overwritten, so the store would have to create an item,
  // which a locked collection refuses.
  auto stored = store->set_secret("quorvane", "password", "pw");
  ASSERT_FALSE(stored.ok());
  EXPECT_EQ(stored.error().message(), "Cannot create an item in a locked collection");
}

}  // namespace
}  // namespace quorvane
