#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "config/secret_service_store.hpp"
#include "process_runner.hpp"
#include "temp_folder.hpp"

namespace quorvane::testing {
namespace {

class SecretServiceTest : public TempFolderTest {
 protected:
  void SetUp() override {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
      GTEST_SKIP() << "no D-Bus session; run through scripts/with-secret-service.sh";
    }
    TempFolderTest::SetUp();
  }
  // A service name of this process, so parallel runs never share entries.
  const std::string service_ = fmt::format("quorvane-test-{}", ::getpid());
};

TEST_F(SecretServiceTest, SecretsComeBackUnchangedAndAreOverwritten) {
  const auto store = make_secret_service_store(QUORVANE_KEYRING_PATH);
  const std::string first = " spaced \"quoted\" é€🙂\ttab ";
  ASSERT_TRUE(store->set_secret(service_, "username", first).ok());
  auto read_back = store->get_secret(service_, "username");
  ASSERT_TRUE(read_back.ok()) << read_back.error().display();
  EXPECT_EQ(*read_back, first);

  ASSERT_TRUE(store->set_secret(service_, "username", "second").ok());
  read_back = store->get_secret(service_, "username");
  ASSERT_TRUE(read_back.ok()) << read_back.error().display();
  EXPECT_EQ(*read_back, "second");
}

TEST_F(SecretServiceTest, MissingEntryIsAnError) {
  const auto store = make_secret_service_store(QUORVANE_KEYRING_PATH);
  auto read_back = store->get_secret(service_, "never-stored");
  ASSERT_FALSE(read_back.ok());
  EXPECT_EQ(read_back.error(),
            BrokerError::config(
                fmt::format("No entry for never-stored of {} in the Secret Service", service_)));
}

// The whole way: the program moves the secrets out of the file into the
// Secret Service, where secret-tool and the connectors find them.
TEST_F(SecretServiceTest, ProgramMigratesCredentialsIntoTheSecretService) {
  for (const std::string& password : {std::string("first pw"), std::string("second pw")}) {
    const auto path = write("config.toml", fmt::format("[broker]\nbase_url = \"u\"\nusername = "
                                                       "\"ann\"\npassword = \"{}\"\n",
                                                       password));
    const ProcessResult run = run_process(QUORVANE_CLI_PATH, {"-c", path.string(), "status"});
    EXPECT_EQ(run.err.rfind("Connecting to u...\n", 0), 0) << run.err;

    const std::string rewritten = read(path);
    EXPECT_EQ(rewritten.find("username"), std::string::npos) << rewritten;
    EXPECT_EQ(rewritten.find("password"), std::string::npos) << rewritten;

    const ProcessResult lookup = run_process(
        "/usr/bin/secret-tool", {"lookup", "service", "quorvane", "username", "password"});
    EXPECT_EQ(lookup.exit_status, 0) << lookup.err;
    EXPECT_EQ(lookup.out, password);

    const auto store = make_secret_service_store(QUORVANE_KEYRING_PATH);
    auto credentials = load_credentials(*store);
    ASSERT_TRUE(credentials.ok()) << credentials.error().display();
    EXPECT_EQ(credentials->first, "ann");
    EXPECT_EQ(credentials->second, password);
  }
}

// The helper is a separate program; whatever goes wrong with it is an error
// value naming it, never a crash (a helper that reads nothing must not raise
// SIGPIPE here) and never a secret made up from its output.
TEST(KeyringHelperFailureTest, EachFailureIsAClearError) {
  const std::string big_secret(1 << 20, 's');
  const struct {
    const char* helper;
    const char* expected;
  } cases[] = {
      {"/nonexistent/quorvane-keyring",
       "Cannot run /nonexistent/quorvane-keyring: No such file or directory"},
      {"quorvane-keyring", "Cannot find quorvane-keyring beside this program"},
      {"/bin/false", "/bin/false failed: it ended with status 1"},
      {"/bin/cat", "/bin/cat gave an unreadable reply"},
      {"/bin/true", "/bin/true gave an unreadable reply"},
  };
  for (const auto& c : cases) {
    const auto store = make_secret_service_store(c.helper);
    auto secret = store->get_secret("quorvane", "password");
    ASSERT_FALSE(secret.ok()) << c.helper;
    EXPECT_EQ(secret.error(), BrokerError::config(c.expected)) << c.helper;
    auto stored = store->set_secret("quorvane", "password", big_secret);
    ASSERT_FALSE(stored.ok()) << c.helper;
    EXPECT_EQ(stored.error(), BrokerError::config(c.expected)) << c.helper;
  }
}

TEST(SecretServiceUnreachableTest, StoreErrorEndsUpInTheLoadMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvane-bus", 1);
        const auto store = make_secret_service_store(QUORVANE_KEYRING_PATH);
        auto credentials = load_credentials(*store);
        std::cerr << (credentials.ok() ? "loaded" : credentials.error().display());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^config error: Failed to load username from keyring: Could not connect: No such file");
}

}  // namespace
}  // namespace quorvane::testing
