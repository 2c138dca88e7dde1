#include "config/credential_store.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>

#include "config/credential_keys.hpp"
#include "fake_credential_store.hpp"

namespace quorvane::testing {
namespace {

using Credentials = std::pair<std::string, std::string>;

constexpr const char* kPlatformA = "https://a.example";
constexpr const char* kPlatformB = "https://b.example:8443";

void store_legacy_pair(FakeCredentialStore& store) {
  store.secrets[{"quorvane", "username"}] = "ann";
  store.secrets[{"quorvane", "password"}] = "legacy pw";
}

TEST(CredentialStoreTest, EachPlatformReadsOnlyItsOwnPair) {
  FakeCredentialStore store;
  ASSERT_TRUE(store_credentials(store, kPlatformA, "ann", "pw A").ok());
  ASSERT_TRUE(store_credentials(store, kPlatformB, "bob", "pw B").ok());
  std::ostringstream notices;
  EXPECT_EQ(*load_credentials(store, kPlatformA, notices), (Credentials{"ann", "pw A"}));
  EXPECT_EQ(*load_credentials(store, kPlatformB, notices), (Credentials{"bob", "pw B"}));
  EXPECT_EQ(notices.str(), "");
  EXPECT_EQ((store.secrets[{"quorvane:https://b.example:8443", "password"}]), "pw B");
}

// The first platform without a pair of its own takes the old pair over, once;
// after that no other platform gets it.
TEST(CredentialStoreTest, PairOfEarlierVersionsIsTakenOverOnce) {
  FakeCredentialStore store;
  store_legacy_pair(store);
  std::ostringstream notices;
  EXPECT_EQ(*load_credentials(store, kPlatformA, notices), (Credentials{"ann", "legacy pw"}));
  EXPECT_EQ(notices.str(),
            "The user name and password stored by an earlier version are now kept for "
            "https://a.example only\n");
  EXPECT_EQ((store.secrets[{"quorvane:https://a.example", "password"}]), "legacy pw");
  EXPECT_EQ((store.secrets.count({"quorvane", "username"})), 0u);
  EXPECT_EQ((store.secrets.count({"quorvane", "password"})), 0u);

  std::ostringstream later;
  auto other = load_credentials(store, kPlatformB, later);
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.error(),
            BrokerError::config("Failed to load username from keyring: no entry username"));
  EXPECT_EQ(*load_credentials(store, kPlatformA, later), (Credentials{"ann", "legacy pw"}));
  EXPECT_EQ(later.str(), "");
}

// Only a platform that has no user name stored takes the old pair: one with a
// pair, or with an entry that is there but cannot be read, keeps its own.
TEST(CredentialStoreTest, PlatformWithAnEntryOfItsOwnLeavesTheOldPair) {
  FakeCredentialStore store;
  store_legacy_pair(store);
  ASSERT_TRUE(store_credentials(store, kPlatformA, "own", "own pw").ok());
  std::ostringstream notices;
  EXPECT_EQ(*load_credentials(store, kPlatformA, notices), (Credentials{"own", "own pw"}));

  store.unreadable = {{"quorvane:https://a.example", "username"}};
  auto locked = load_credentials(store, kPlatformA, notices);
  ASSERT_FALSE(locked.ok());
  EXPECT_EQ(locked.error(), BrokerError::config("Failed to load username from keyring: locked "
                                                "username of quorvane:https://a.example"));
  EXPECT_EQ(notices.str(), "");
  EXPECT_EQ((store.secrets[{"quorvane:https://a.example", "password"}]), "own pw");
  EXPECT_EQ((store.secrets[{"quorvane", "password"}]), "legacy pw");
}

// An old pair that cannot be read is the failure a platform without a pair
// reports, so the user learns what to unlock; with no old pair at all it is
// the platform's own missing entry.
TEST(CredentialStoreTest, UnreadableOldPairIsReported) {
  FakeCredentialStore store;
  std::ostringstream notices;
  auto missing = load_credentials(store, kPlatformA, notices);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(),
            BrokerError::config("Failed to load username from keyring: no entry username"));

  store_legacy_pair(store);
  store.unreadable = {{"quorvane", "username"}};
  auto locked = load_credentials(store, kPlatformA, notices);
  ASSERT_FALSE(locked.ok());
  EXPECT_EQ(
      locked.error(),
      BrokerError::config("Failed to load username from keyring: locked username of quorvane"));
  EXPECT_EQ(notices.str(), "");
  EXPECT_EQ((store.secrets.count({"quorvane:https://a.example", "username"})), 0u);
}

// A store that keeps the old entries is named, so the user can remove them.
TEST(CredentialStoreTest, OldEntriesThatCannotBeRemovedAreNamed) {
  FakeCredentialStore store;
  store_legacy_pair(store);
  store.refuse_removals = true;
  std::ostringstream notices;
  EXPECT_EQ(*load_credentials(store, kPlatformA, notices), (Credentials{"ann", "legacy pw"}));
  EXPECT_EQ(notices.str(),
            "The user name and password stored by an earlier version are now kept for "
            "https://a.example only\n"
            "Warning: the earlier entry password of the service quorvane could not be removed "
            "(store refused removing password); remove it so that no other platform takes it "
            "over\n");
}

}  // namespace
}  // namespace quorvane::testing
