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
  // Nothing listens on the discard port: the connect fails at once.
  const std::string origin = "http://127.0.0.1:9";
  for (const std::string& password : {std::string("first pw"), std::string("second pw")}) {
    const auto path = write("config.toml", fmt::format("[broker]\nbase_url = \"{}/\"\nusername = "
                                                       "\"ann\"\npassword = \"{}\"\n",
                                                       origin, password));
    const ProcessResult run = run_process(QUORVANE_CLI_PATH, {"-c", path.string(), "status"});
    EXPECT_EQ(run.err.find("Connecting to " + origin + "/...\n"), run.err.find('\n') + 1)
        << run.err;

    const std::string rewritten = read(path);
    EXPECT_EQ(rewritten.find("username"), std::string::npos) << rewritten;
    EXPECT_EQ(rewritten.find("password"), std::string::npos) << rewritten;

    const ProcessResult lookup =
        run_process("/usr/bin/secret-tool",
                    {"lookup", "service", "quorvane:" + origin, "username", "password"});
    EXPECT_EQ(lookup.exit_status, 0) << lookup.err;
    EXPECT_EQ(lookup.out, password);

    const auto store = make_secret_service_store(QUORVANE_KEYRING_PATH);
    auto credentials = load_credentials(*store, origin, warnings_);
    ASSERT_TRUE(credentials.ok()) << credentials.error().display();
    EXPECT_EQ(credentials->first, "ann");
    EXPECT_EQ(credentials->second, password);
  }
}

// The helper is a separate program; whatever goes wrong with it is an error
// value naming it, never a crash (a helper that reads nothing must not raise
// SIGPIPE here) and never a secret made up from its output. A helper that
// cannot be started leaves the store unreachable (an Io error).
TEST(KeyringHelperFailureTest, EachFailureIsAClearError) {
  const std::string big_secret(1 << 20, 's');
  const struct {
    const char* helper;
    BrokerError expected;
  } cases[] = {
      {"/nonexistent/quorvane-keyring",
       BrokerError::io("Cannot run /nonexistent/quorvane-keyring: No such file or directory")},
      {"quorvane-keyring", BrokerError::io("Cannot find quorvane-keyring beside this program")},
      {"/bin/false", BrokerError::config("/bin/false failed: it ended with status 1")},
      {"/bin/cat", BrokerError::config("/bin/cat gave an unreadable reply")},
      {"/bin/true", BrokerError::config("/bin/true gave an unreadable reply")},
  };
  for (const auto& c : cases) {
    const auto store = make_secret_service_store(c.helper);
    auto secret = store->get_secret("quorvane", "password");
    ASSERT_FALSE(secret.ok()) << c.helper;
    EXPECT_EQ(secret.error(), c.expected) << c.helper;
    auto stored = store->set_secret("quorvane", "password", big_secret);
    ASSERT_FALSE(stored.ok()) << c.helper;
    EXPECT_EQ(stored.error(), c.expected) << c.helper;
  }
}

// load_credentials asks a helper once for both entries and reads its
// answers: both secrets, or the first failure under its entry's name, an
// unreachable store kept apart. A stand-in helper gives each reply and counts
// its runs.
class KeyringRepliesTest : public TempFolderTest {
 protected:
  std::filesystem::path helper_replying(const std::string& reply) {
    const auto helper = write("helper", fmt::format("#!/bin/sh\ncat >> '{0}/requests'\n"
                                                    "echo run >> '{0}/runs'\nprintf '%s' '{1}'\n",
                                                    folder_.string(), reply));
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
    std::filesystem::remove(folder_ / "runs");
    std::filesystem::remove(folder_ / "requests");
    return helper;
  }
};

TEST_F(KeyringRepliesTest, OneRunAnswersBothEntries) {
  const struct {
    std::string reply;
    Result<std::pair<std::string, std::string>> expected;
    // A user name that could not be read makes it ask whether it exists.
    std::string runs;
  } cases[] = {
      {"2:ok,3:ann,2:ok,5:p w,\",", std::pair<std::string, std::string>{"ann", "p w,\""}, "run\n"},
      {"2:ok,3:ann,5:error,8:no entry,",
       BrokerError::config("Failed to load password from keyring: no entry"), "run\n"},
      {"5:error,6:locked,", BrokerError::config("Failed to load username from keyring: locked"),
       "run\nrun\n"},
      {"11:unreachable,6:no bus,", BrokerError::io("Failed to load username from keyring: no bus"),
       "run\n"},
      {"2:ok,3:ann,11:unreachable,6:no bus,",
       BrokerError::io("Failed to load password from keyring: no bus"), "run\n"},
  };
  for (const auto& c : cases) {
    const auto helper = helper_replying(c.reply);
    const auto store = make_secret_service_store(helper);
    const auto credentials = load_credentials(*store, "https://dx.example", warnings_);
    ASSERT_EQ(credentials.ok(), c.expected.ok()) << c.reply;
    if (credentials.ok()) {
      EXPECT_EQ(*credentials, *c.expected);
    } else {
      EXPECT_EQ(credentials.error(), c.expected.error()) << c.reply;
    }
    EXPECT_TRUE(read(folder_ / "requests")
                    .starts_with("3:get,27:quorvane:https://dx.example,8:username,8:password,"))
        << read(folder_ / "requests");
    EXPECT_EQ(read(folder_ / "runs"), c.runs) << c.reply;
  }
}

// A reply that does not answer what was asked is never taken for secrets.
TEST_F(KeyringRepliesTest, RepliesThatDoNotFitTheRequestAreRefused) {
  for (const char* reply : {"2:ok,3:ann,", "2:ok,3:ann,2:ok,2:pw,2:ok,1:x,", "2:ok,", "5:error,",
                            "5:error,1:a,2:ok,1:x,", "4:okay,3:ann,2:ok,2:pw,"}) {
    const auto helper = helper_replying(reply);
    const auto store = make_secret_service_store(helper);
    const auto credentials = load_credentials(*store, "https://dx.example", warnings_);
    ASSERT_FALSE(credentials.ok()) << reply;
    EXPECT_EQ(
        credentials.error(),
        BrokerError::config(fmt::format(
            "Failed to load username from keyring: {} gave an unreadable reply", helper.string())))
        << reply;
  }
}

// No session bus: the store is unreachable, an Io error.
TEST(SecretServiceUnreachableTest, StoreErrorEndsUpInTheLoadMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvane-bus", 1);
        const auto store = make_secret_service_store(QUORVANE_KEYRING_PATH);
        auto credentials = load_credentials(*store, "https://dx.example", std::cerr);
        std::cerr << (credentials.ok() ? "loaded" : credentials.error().display());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^IO error: Failed to load username from keyring: Could not connect: No such file");
}

// A session bus on which nothing provides the Secret Service and none can be
// started: unreachable too, for reads and writes alike.
class BusWithoutSecretServiceTest : public TempFolderTest {};

TEST_F(BusWithoutSecretServiceTest, HelperAnswersUnreachable) {
  std::filesystem::create_directories(folder_ / "services");
  const auto bus_config = write(
      "bus.conf",
      fmt::format("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                  "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                  "busconfig.dtd\">\n<busconfig><type>session</type><listen>unix:tmpdir={0}"
                  "</listen><servicedir>{0}/services</servicedir><policy context=\"default\">"
                  "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                  "<allow own=\"*\"/></policy></busconfig>\n",
                  folder_.string()));
  for (const char* request :
       {"3:get,8:quorvane,8:username,8:password,", "3:set,8:quorvane,8:username,2:pw,",
        "3:has,8:quorvane,8:username,", "6:remove,8:quorvane,8:username,"}) {
    const ProcessResult run =
        run_process("/usr/bin/dbus-run-session",
                    {"--config-file=" + bus_config.string(), "--", "/bin/sh", "-c",
                     fmt::format("printf '%s' '{}' | '{}'", request, QUORVANE_KEYRING_PATH)});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("11:unreachable,")) << request << "\n" << run.out;
    EXPECT_NE(run.out.find("org.freedesktop.secrets"), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace quorvane::testing
