/*
 * Checks how a user name and password leave the configuration file for the credential store,
 * through load_config and through migrate_credentials directly. The store is written first, and
 * only when it has taken both secrets is the file replaced by a version without them. The failure
 * tests break one step each and then check that the file still holds its old text, so that no
 * secret is lost. In each outcome the settings that load_config returns carry neither secret in
 * their broker part.
 */
#include "config/credential_migration.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "config/config.hpp"
#include "config/config_reader.hpp"
#include "config_file_test.hpp"
#include "fake_credential_store.hpp"
#include "temp_folder.hpp"

namespace quorvane::testing {
namespace {

constexpr const char* kWithCredentials = R"([broker]
base_url = "https://dx.example"
username = "ann smith "
password = "p@ss \"word\""
timeout = 5
)";

using CredentialMigrationTest = TempFolderTest;

// Counts what is in the folder, so that a temporary file left behind by a rewrite shows up as a
// second entry.
std::size_t entries_in(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                std::filesystem::directory_iterator()));
}

TEST_F(CredentialMigrationTest, MovesBothSecretsIntoTheStoreAndRewritesTheFile) {
  const auto path = write("config.toml", kWithCredentials);
  ::chmod(path.c_str(), 0640);
  FakeCredentialStore store;

  auto config = load_config(path.string(), store, warnings_);
  ASSERT_TRUE(config.ok()) << config.error().display();
  EXPECT_FALSE(config->broker.username.has_value());
  EXPECT_FALSE(config->broker.password.has_value());
  // The service name holds the platform's origin, and the two secrets are separate entries under
  // it.
  EXPECT_EQ((store.secrets[{"quorvane:https://dx.example", "username"}]), "ann smith ");
  EXPECT_EQ((store.secrets[{"quorvane:https://dx.example", "password"}]), "p@ss \"word\"");
  EXPECT_EQ(warnings_.str(),
            fmt::format("Warning: unknown key `broker.timeout` in {0} (line 5) is ignored\n"
                        "Warning: the user name and password for https://dx.example moved into "
                        "the credential store, and {0} was written anew from its settings: its "
                        "comments, its layout and any unknown keys are gone\n",
                        path.string()));

  const std::string rewritten = read(path);
  EXPECT_EQ(rewritten.find("username"), std::string::npos) << rewritten;
  EXPECT_EQ(rewritten.find("password"), std::string::npos) << rewritten;
  EXPECT_EQ(rewritten.find("timeout"), std::string::npos) << rewritten;
  auto reread = read_config_toml(rewritten);
  ASSERT_TRUE(reread.ok()) << reread.error().display();
  // The rewritten file must mean the same as what this load returned, so that the next start
  // behaves alike.
  EXPECT_EQ(*reread, *config);
  // The original text had no hotkeys; the rewrite spells out the six defaults that the reader had
  // filled in.
  EXPECT_EQ(reread->hotkeys.size(), 6u);

  struct stat metadata {};
  ASSERT_EQ(::stat(path.c_str(), &metadata), 0);
  // The mask removes the file type bits and keeps the permissions. A new file put in place of the
  // old one must take over its mode, here 0640.
  EXPECT_EQ(metadata.st_mode & 07777, 0640u);
  EXPECT_EQ(entries_in(folder_), 1u);

  // The next load finds nothing to move and leaves the file alone.
  auto again = load_config(path.string(), store, warnings_);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *config);
  // Still the two writes of the first load, one for each secret.
  EXPECT_EQ(store.writes, 2);
  EXPECT_EQ(read(path), rewritten);
}

// A pair counts only when both halves are present and not empty. Half a pair is left in the file
// untouched, yet the returned settings do not carry it either.
TEST_F(CredentialMigrationTest, IncompleteCredentialsAreDroppedButNotMoved) {
  const char* files[] = {
      "[broker]\nbase_url = \"u\"\nusername = \"ann\"\npassword = \"\"\n",
      "[broker]\nbase_url = \"u\"\nusername = \"\"\npassword = \"pw\"\n",
      "[broker]\nbase_url = \"u\"\nusername = \"ann\"\n",
      "[broker]\nbase_url = \"u\"\npassword = \"pw\"\n",
  };
  for (const char* text : files) {
    SCOPED_TRACE(text);
    const auto path = write("config.toml", text);
    FakeCredentialStore store;
    auto config = load_config(path.string(), store, warnings_);
    ASSERT_TRUE(config.ok()) << config.error().display();
    EXPECT_FALSE(config->broker.username.has_value());
    EXPECT_FALSE(config->broker.password.has_value());
    EXPECT_EQ(store.writes, 0);
    EXPECT_EQ(read(path), text);
  }
}

// Interactive Brokers uses no stored credentials, and a base_url that names
// no platform has no pair to store them as: the file keeps them, and says so.
using UnstoredCredentialsTest = ConfigFileTest;

TEST_F(UnstoredCredentialsTest, CredentialsForNoPlatformStayInTheFile) {
  const struct {
    std::string text;
    std::string warning;
  } cases[] = {
      {"[broker]\nbroker_type = \"ibkr\"\nbase_url = \"https://dx.example\"\nusername = "
       "\"ann\"\npassword = \"pw\"\n",
       "Warning: {} holds a user name and password, which Interactive Brokers does not use (it "
       "logs in through TWS or IB Gateway); they were not stored, remove them from the file\n"},
      {"[broker]\nbase_url = \"dx.example\"\nusername = \"ann\"\npassword = \"pw\"\n",
       "Warning: the user name and password stay in {}: base_url dx.example names no platform "
       "to store them for\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto config = load_text(c.text);
    ASSERT_TRUE(config.ok()) << config.error().display();
    EXPECT_FALSE(config->broker.password.has_value());
    // Credentials that belong to no platform are not handed on to the connect either;
    // file_credentials is for a store that cannot be reached.
    EXPECT_FALSE(config->file_credentials.has_value());
    EXPECT_EQ(store_.writes, 0);
    EXPECT_EQ(read(path_), c.text);
    EXPECT_EQ(warnings_.str(), fmt::format(fmt::runtime(c.warning), path_.string()));
  }
}

// The user name is written first and a refusal stops the sequence: refusing it means one attempt,
// refusing the password means two. Loading still succeeds, because the settings themselves are
// usable.
TEST_F(CredentialMigrationTest, RefusedWritesLeaveTheFileForTheNextAttempt) {
  const struct {
    const char* refused;
    int writes;
    const char* message;
  } cases[] = {
      {"username", 1, "Failed to save username to keyring: store refused username"},
      {"password", 2, "Failed to save password to keyring: store refused password"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    const auto path = write("config.toml", kWithCredentials);
    FakeCredentialStore store;
    store.refused_users = {c.refused};

    auto config = load_config(path.string(), store, warnings_);
    ASSERT_TRUE(config.ok()) << config.error().display();
    EXPECT_FALSE(config->broker.username.has_value());
    EXPECT_FALSE(config->broker.password.has_value());
    EXPECT_EQ(store.writes, c.writes);
    EXPECT_EQ((store.secrets.count({"quorvane:https://dx.example", "password"})), 0u);
    EXPECT_EQ(read(path), kWithCredentials);

    // load_config does not return the store's error, so the migration is called again by itself to
    // check the message. This must follow the check of store.writes, which counts attempts.
    auto migrated = migrate_credentials(*config, "https://dx.example", "ann", "pw", path, store);
    ASSERT_FALSE(migrated.ok());
    EXPECT_EQ(migrated.error(), BrokerError::config(c.message));
  }
}

// An unreachable store leaves the secrets in the file and hands them to the
// connect, with whether anyone but the owner may read the file; a store that
// refuses keeps them out of the returned configuration as before.
TEST_F(CredentialMigrationTest, UnreachableStoreLeavesTheCredentialsForTheConnect) {
  // Any permission for group or others makes owner_only false: 0640 lets the group read and 0604
  // everyone else. The owner's own bits do not matter, so 0700 and 0400 both count as private.
  const struct {
    mode_t mode;
    bool owner_only;
  } cases[] = {{0600, true}, {0700, true}, {0640, false}, {0604, false}, {0400, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const auto path = write("config.toml", kWithCredentials);
    ::chmod(path.c_str(), c.mode);
    FakeCredentialStore store;
    store.unreachable = true;

    auto config = load_config(path.string(), store, warnings_);
    ASSERT_TRUE(config.ok()) << config.error().display();
    EXPECT_FALSE(config->broker.username.has_value());
    EXPECT_FALSE(config->broker.password.has_value());
    // The secrets travel with the file's path and the reason the store failed, in a field separate
    // from the broker settings.
    EXPECT_EQ(config->file_credentials,
              (FileCredentials{path, "ann smith ", "p@ss \"word\"",
                               "Failed to save username to keyring: no bus", c.owner_only}));
    // The first failed attempt ends the migration; the password is not tried.
    EXPECT_EQ(store.writes, 1);
    EXPECT_EQ(read(path), kWithCredentials);
  }
  // A store that answers but refuses is a different case: nothing is handed to the connect.
  FakeCredentialStore refusing;
  refusing.refused_users = {"username"};
  auto config = load_config(write("refused.toml", kWithCredentials).string(), refusing, warnings_);
  ASSERT_TRUE(config.ok());
  EXPECT_FALSE(config->file_credentials.has_value());
}

// A write cut short (here by the file size limit) must leave the old file
// whole and no temporary file behind.
TEST_F(CredentialMigrationTest, InterruptedRewriteLeavesTheOldFileIntact) {
  const auto path = write("config.toml", kWithCredentials);
  FakeCredentialStore store;
  auto config = read_config_toml(kWithCredentials);
  ASSERT_TRUE(config.ok());
  // The secrets are removed from the settings and passed to migrate_credentials as arguments, in
  // the form that load_config returns the settings.
  config->broker.username.reset();
  config->broker.password.reset();

  ::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write beyond the limit fails with an error instead of killing the
  // process.
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Only the soft limit is lowered, so it can be raised again without privileges. The rewritten
  // text with its six hotkeys is far longer than 64 bytes, so the write breaks off partway.
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto migrated = migrate_credentials(*config, "https://dx.example", "ann", "pw", path, store);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, SIG_DFL);

  // The checks wait until the limit and the signal are restored, so that a failing one cannot
  // leave them changed for later tests.
  ASSERT_FALSE(migrated.ok());
  EXPECT_EQ(migrated.error(),
            BrokerError::config(fmt::format("Failed to write {}: File too large", path.string())));
  EXPECT_EQ(read(path), kWithCredentials);
  EXPECT_EQ(entries_in(folder_), 1u);
}

// Renaming a new file over the link would replace the link and leave the secrets in the file it
// pointed to. The rewrite therefore has to reach the real file.
TEST_F(CredentialMigrationTest, SymbolicLinkKeepsPointingAtTheRewrittenFile) {
  std::filesystem::create_directories(folder_ / "dotfiles");
  const auto real = write("dotfiles/config.toml", kWithCredentials);
  const auto link = folder_ / "config.toml";
  std::filesystem::create_symlink(real, link);
  FakeCredentialStore store;

  auto config = load_config(link.string(), store, warnings_);
  ASSERT_TRUE(config.ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  // Read through the real path, so that the check does not depend on the link.
  EXPECT_EQ(read(real).find("password"), std::string::npos);
}

}  // namespace
}  // namespace quorvane::testing
