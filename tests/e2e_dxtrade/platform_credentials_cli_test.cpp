// Two DXtrade platforms on two ports, run after one another with one Secret
// Service: each login sends only the user name and password given for its
// own platform, as the two sandboxes' request logs show. Runs in a keyring of
// its own, since it writes the entries that earlier versions used.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "config/credential_keys.hpp"
#include "config/secret_service_store.hpp"
#include "config/temp_folder.hpp"
#include "dxtrade/scenario.hpp"
#include "process_runner.hpp"
#include "sandbox_process.hpp"

namespace quorvane::testing {
namespace {

using json = nlohmann::json;

struct Platform {
  std::string username;
  std::string password;
  std::unique_ptr<SandboxProcess> sandbox;

  std::string origin() const { return *platform_origin(sandbox->base_url()); }
  // Every request the platform received, as the text of its log entry.
  std::vector<std::string> requests() const {
    std::vector<std::string> texts;
    for (const json& request : sandbox->request_log()) {
      texts.push_back(request.dump());
    }
    return texts;
  }
  std::vector<json> logins() const {
    std::vector<json> found;
    for (const json& request : sandbox->request_log()) {
      if (request.value("path", "") == "/api/auth/login") {
        found.push_back(json::parse(request.at("body").get<std::string>()));
      }
    }
    return found;
  }
};

class PlatformCredentialsCli : public TempFolderTest {
 protected:
  void SetUp() override {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
      GTEST_SKIP() << "no D-Bus session; run through scripts/with-secret-service.sh";
    }
    TempFolderTest::SetUp();
    a_ = start("ann", "pw-A-7f3");
    b_ = start("bob", "pw-B-91c");
  }

  // A platform with that one user, its scenario changed by `changes` (a JSON
  // merge patch of its dxtrade member).
  static Platform start(const std::string& username, const std::string& password,
                        const json& changes = json::object()) {
    json dxtrade = sandbox::dxtrade::default_scenario();
    dxtrade.merge_patch(changes);
    dxtrade["credentials"] = {{{"username", username}, {"password", password}}};
    Platform platform{username, password, SandboxProcess::start(json{{"dxtrade", dxtrade}})};
    EXPECT_TRUE(platform.sandbox);
    return platform;
  }

  // The configuration file of `platform`, written once, with its user name
  // and password when `with_credentials`; later runs use what the earlier
  // ones left in it.
  std::filesystem::path config_of(const Platform& platform, bool with_credentials) {
    const std::string name = fmt::format("{}.toml", platform.username);
    if (std::filesystem::exists(folder_ / name)) {
      return folder_ / name;
    }
    std::string text = fmt::format("[broker]\nbase_url = \"{}\"\n", platform.sandbox->base_url());
    if (with_credentials) {
      text += fmt::format("username = \"{}\"\npassword = \"{}\"\n", platform.username,
                          platform.password);
    }
    return write(name, text + "\n[account]\nid = \"DXP-1001\"\n");
  }

  ProcessResult run_status(const Platform& platform, bool with_credentials = true) {
    return run_process(QUORVANE_CLI_PATH,
                       {"--config", config_of(platform, with_credentials).string(), "status"},
                       {{"QUORVANE_DXTRADE_DELAY_SCALE", "0.05"}}, std::chrono::seconds(60));
  }

  static std::string lookup(const std::string& service, const std::string& entry) {
    const ProcessResult found =
        run_process("/usr/bin/secret-tool", {"lookup", "service", service, "username", entry});
    return found.exit_status == 0 ? found.out : "(none)";
  }

  // Neither platform received the other's user name or password.
  void expect_nothing_crossed() const {
    for (const auto& [platform, other] : {std::pair{&a_, &b_}, std::pair{&b_, &a_}}) {
      for (const std::string& request : platform->requests()) {
        EXPECT_EQ(request.find(other->password), std::string::npos) << request;
        EXPECT_EQ(request.find(other->username), std::string::npos) << request;
      }
    }
  }

  Platform a_;
  Platform b_;
};

TEST_F(PlatformCredentialsCli, EachPlatformLogsInWithItsOwnPairAcrossRuns) {
  ASSERT_TRUE(a_.sandbox && b_.sandbox);
  for (const Platform* platform : {&a_, &b_, &a_}) {
    const ProcessResult run = run_status(*platform);
    EXPECT_EQ(run.exit_status, 0) << platform->origin() << "\n" << run.err;
    EXPECT_NE(run.out.find("=== Account Status ==="), std::string::npos) << run.out;
  }
  ASSERT_EQ(a_.logins().size(), 2u);
  for (const json& login : a_.logins()) {
    EXPECT_EQ(login.at("username"), "ann");
    EXPECT_EQ(login.at("password"), "pw-A-7f3");
  }
  ASSERT_EQ(b_.logins().size(), 1u);
  EXPECT_EQ(b_.logins()[0].at("password"), "pw-B-91c");
  expect_nothing_crossed();

  // Side by side in the store, under each platform's origin.
  EXPECT_EQ(lookup("quorvane:" + a_.origin(), "password"), "pw-A-7f3");
  EXPECT_EQ(lookup("quorvane:" + b_.origin(), "password"), "pw-B-91c");
  EXPECT_EQ(lookup("quorvane:" + b_.origin(), "username"), "bob");
}

// The pair an earlier version stored for no platform: the first platform to
// need it takes it over, with one notice, and no other platform gets it.
TEST_F(PlatformCredentialsCli, PairOfAnEarlierVersionGoesToTheFirstPlatformOnly) {
  ASSERT_TRUE(a_.sandbox && b_.sandbox);
  const auto store = make_secret_service_store(QUORVANE_KEYRING_PATH);
  ASSERT_TRUE(store->set_secret("quorvane", "username", a_.username).ok());
  ASSERT_TRUE(store->set_secret("quorvane", "password", a_.password).ok());
  const std::string notice = fmt::format(
      "The user name and password stored by an earlier version are now kept for {} only\n",
      a_.origin());

  const ProcessResult first = run_status(a_, false);
  EXPECT_EQ(first.exit_status, 0) << first.err;
  EXPECT_EQ(first.err.find(notice), first.err.rfind(notice)) << first.err;
  EXPECT_NE(first.err.find(notice), std::string::npos) << first.err;

  const ProcessResult other = run_status(b_, false);
  EXPECT_EQ(other.exit_status, 1) << other.err;
  EXPECT_NE(other.err.find(fmt::format(
                "Connection failed: config error: Failed to load username from keyring: No entry "
                "for username of quorvane:{} in the Secret Service\n",
                b_.origin())),
            std::string::npos)
      << other.err;
  EXPECT_TRUE(b_.sandbox->request_log().empty());

  const ProcessResult again = run_status(a_, false);
  EXPECT_EQ(again.exit_status, 0) << again.err;
  EXPECT_EQ(again.err.find("earlier version"), std::string::npos) << again.err;

  ASSERT_EQ(a_.logins().size(), 2u);
  expect_nothing_crossed();
  EXPECT_EQ(lookup("quorvane:" + a_.origin(), "password"), a_.password);
  EXPECT_EQ(lookup("quorvane", "username"), "(none)");
  EXPECT_EQ(lookup("quorvane", "password"), "(none)");
}

// A login that the platform redirects elsewhere (here to the other
// platform's login) is not followed: the password goes to no other address.
TEST_F(PlatformCredentialsCli, LoginRedirectedElsewhereIsNotFollowed) {
  ASSERT_TRUE(a_.sandbox && b_.sandbox);
  const Platform redirecting = start(
      "cat", "pw-C-55d",
      {{"http_faults",
        {{"login", {{"status", 307}, {"location", b_.sandbox->base_url() + "/api/auth/login"}}}}}});
  ASSERT_TRUE(redirecting.sandbox);
  const ProcessResult run = run_status(redirecting);
  EXPECT_EQ(run.exit_status, 1) << run.err;
  EXPECT_TRUE(run.err.ends_with(
      "Connection failed: login failed: Login failed: the platform answered HTTP 307 with a "
      "redirect; a password is not sent on to another address\n"))
      << run.err;
  EXPECT_EQ(redirecting.logins().size(), 1u);
  EXPECT_TRUE(b_.sandbox->request_log().empty());
}

}  // namespace
}  // namespace quorvane::testing
