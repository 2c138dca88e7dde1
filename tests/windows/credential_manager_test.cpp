/*
 * Checks the credential store against the real Windows Credential Manager. Secrets go in through
 * the store and are read back both through it and with the system's own call, which shows the
 * target name, the user name and the UTF-16 text actually kept. The entries are real ones in the
 * user's account, so the tests use a service name of their own, except the last, which goes
 * through the program's own naming.
 */
#include <windows.h>
// wincred.h needs the types of windows.h.
#include <gtest/gtest.h>
#include <wincred.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "config/credential_store.hpp"

namespace quorvane {
namespace {

// Becomes the second half of the target name: the key "password" is kept as
// "password.quorvane-test".
constexpr const char* kService = "quorvane-test";

// The credential as the Credential Manager holds it, read with the system's
// own call rather than through the store under test.
struct StoredCredential {
  std::wstring user_name;
  std::u16string secret;
  DWORD persist = 0;
};

// Gives nullopt for any failed read, a missing entry among them.
std::optional<StoredCredential> read_raw(const wchar_t* target) {
  CREDENTIALW* found = nullptr;
  if (!CredReadW(target, CRED_TYPE_GENERIC, 0, &found)) {
    return std::nullopt;
  }
  // The blob has no terminator, so its length comes from the byte count, two bytes to a UTF-16
  // unit. A null user name is read as empty, since a wstring cannot be built from a null pointer.
  StoredCredential stored{found->UserName != nullptr ? found->UserName : L"",
                          std::u16string(reinterpret_cast<const char16_t*>(found->CredentialBlob),
                                         found->CredentialBlobSize / sizeof(char16_t)),
                          found->Persist};
  // The system allocated the credential, so it is freed here, after everything has been copied out
  // of it.
  CredFree(found);
  return stored;
}

TEST(CredentialManager, SecretWithCharactersBeyondTheBasicPlaneComesBackUnchanged) {
  auto store = make_system_credential_store();
  // "pä" then U+1F511 (a surrogate pair in UTF-16) then a space at the end.
  const std::string secret = "p\xC3\xA4\xF0\x9F\x94\x91ss ";
  ASSERT_TRUE(store->set_secret(kService, "password", secret));
  auto read = store->get_secret(kService, "password");
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(*read, secret);

  const auto raw = read_raw(L"password.quorvane-test");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->user_name, L"password");
  // Seven units in 14 bytes: the key symbol takes two of them, and the final space is kept.
  EXPECT_EQ(raw->secret, u"p\u00E4\U0001F511ss ");
  EXPECT_EQ(raw->persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
}

TEST(CredentialManager, WritingAgainOverwritesTheSecret) {
  auto store = make_system_credential_store();
  ASSERT_TRUE(store->set_secret(kService, "username", "first"));
  // The same service and key give the same target, so this replaces the entry instead of failing
  // or adding a second.
  ASSERT_TRUE(store->set_secret(kService, "username", "second"));
  auto read = store->get_secret(kService, "username");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, "second");
}

TEST(CredentialManager, MissingEntryIsAConfigErrorNamingTheStore) {
  auto store = make_system_credential_store();
  auto read = store->get_secret(kService, "never-written");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), BrokerError::Kind::Config);
  EXPECT_EQ(read.error().message(), "No matching entry found in the Credential Manager");
}

TEST(CredentialManager, SecretBeyondTheStoresLimitIsRefusedBeforeWriting) {
  auto store = make_system_credential_store();
  // 1280 UTF-16 units fill the 2560-byte limit exactly; one more does not fit.
  auto fits = store->set_secret(kService, "fits", std::string(1280, 'x'));
  ASSERT_TRUE(fits) << fits.error().message();
  // 1281 units of two bytes are the 2562 bytes in the message. The limit applies to the UTF-16
  // form, not to the length of the string passed in.
  auto refused = store->set_secret(kService, "too-long", std::string(1281, 'x'));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "the secret is too long for the Credential Manager (2562 bytes as UTF-16, at most "
            "2560)");
  // Reading past the store shows that not even a shortened secret was written.
  EXPECT_FALSE(read_raw(L"too-long.quorvane-test"));
}

TEST(CredentialManager, EntriesAreFoundAndRemoved) {
  auto store = make_system_credential_store();
  ASSERT_TRUE(store->set_secret(kService, "removed", "x"));
  // The answer is compared through value() because a missing entry is still a successful lookup,
  // one that holds false.
  EXPECT_EQ(store->has_secret(kService, "removed").value(), true);
  ASSERT_TRUE(store->remove_secret(kService, "removed"));
  EXPECT_EQ(store->has_secret(kService, "removed").value(), false);
  EXPECT_FALSE(read_raw(L"removed.quorvane-test"));
  // Removing what is not there is no failure.
  EXPECT_TRUE(store->remove_secret(kService, "removed"));
}

TEST(CredentialManager, CredentialsStoredByTheProgramLoadBackUnderThePlatformsOrigin) {
  auto store = make_system_credential_store();
  const std::string origin = "https://dx.example.com";
  // Both values hold characters outside ASCII, so the user name and the password each have to
  // survive the conversion both ways.
  ASSERT_TRUE(store_credentials(*store, origin, "d\xC3\xA9mo", "s3cr\xF0\x9F\x94\x91t"));
  std::ostringstream notices;
  auto loaded = load_credentials(*store, origin, notices);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(loaded->first, "d\xC3\xA9mo");
  EXPECT_EQ(loaded->second, "s3cr\xF0\x9F\x94\x91t");
  // Loading credentials that are in place gives the user no notice.
  EXPECT_EQ(notices.str(), "");
  // Here the service part is "quorvane:" followed by the origin, which keeps the entries of
  // different platforms apart.
  const auto raw = read_raw(L"password.quorvane:https://dx.example.com");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->user_name, L"password");
  EXPECT_EQ(raw->secret, u"s3cr\U0001F511t");
}

}  // namespace
}  // namespace quorvane
