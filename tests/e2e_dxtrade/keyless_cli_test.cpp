// A DXtrade login on a machine whose credential store cannot be reached (no
// D-Bus session): the credentials stay in the configuration file, which the
// connect uses only when its owner alone can read it.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "cli_run.hpp"
#include "config/temp_folder.hpp"
#include "dxtrade/scenario.hpp"
#include "sandbox_process.hpp"

namespace quorvane::testing {
namespace {

using json = nlohmann::json;

constexpr const char* kPassword = "keyless-pw-7Qz";

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

class KeylessCli : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    json dxtrade = sandbox::dxtrade::default_scenario();
    dxtrade["credentials"] = {{"username", "demo"}, {"password", kPassword}};
    sandbox_ = SandboxProcess::start(json{{"dxtrade", dxtrade}});
    ASSERT_TRUE(sandbox_);
  }

  // quorvane-cli status with `config_text` in a file of `mode`, in an
  // environment without a usable session bus.
  ProcessResult run_status(const std::string& config_text, mode_t mode,
                           const std::vector<EnvChange>& no_bus) {
    config_ = write("config.toml", config_text);
    ::chmod(config_.c_str(), mode);
    std::vector<EnvChange> environment = {{"QUORVANE_DXTRADE_DELAY_SCALE", "0.05"},
                                          {"QUORVANE_PRIVATE_BUS", std::nullopt},
                                          {"DISPLAY", std::nullopt},
                                          {"XDG_RUNTIME_DIR", folder_.string()}};
    environment.insert(environment.end(), no_bus.begin(), no_bus.end());
    return run_process(QUORVANE_CLI_PATH, {"--config", config_.string(), "status"}, environment,
                       std::chrono::seconds(60));
  }

  std::string with_credentials() const {
    return fmt::format(
        "[broker]\nbase_url = \"{}\"\nusername = \"demo\"\npassword = \"{}\"\n\n"
        "[account]\nid = \"DXP-1001\"\n",
        sandbox_->base_url(), kPassword);
  }
  std::string kept_line() const {
    return fmt::format(
        "The user name and password stay in {}: the credential store cannot be "
        "reached (Failed to save username to keyring: ",
        config_.string());
  }

  std::unique_ptr<SandboxProcess> sandbox_;
  std::filesystem::path config_;
};

// Both ways a machine goes without a session bus: none named at all, or one
// named that nobody serves.
const std::vector<std::vector<EnvChange>> kNoBus = {
    {{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}},
    {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvane-test-bus"}},
};

TEST_F(KeylessCli, FileOnlyItsOwnerCanReadLogsInWithAWarning) {
  for (const auto& no_bus : kNoBus) {
    const ProcessResult run = run_status(with_credentials(), 0600, no_bus);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.out.find("=== Account Status ===\nAccount:  DXP-1001"), std::string::npos)
        << run.out;
    EXPECT_EQ(occurrences(run.err, kept_line()), 1u) << run.err;
    EXPECT_EQ(occurrences(run.err,
                          fmt::format("\nWarning: the credential store cannot be reached; logging "
                                      "in with the user name and password in {}\n",
                                      config_.string())),
              1u)
        << run.err;
    EXPECT_EQ(run.err.find(kPassword), std::string::npos) << run.err;
    // The file keeps both, so a later run with a store moves them there.
    EXPECT_NE(read(config_).find(kPassword), std::string::npos);
  }
}

TEST_F(KeylessCli, FileOthersCanReadIsRefusedWithAdvice) {
  for (const mode_t mode : {0644, 0640, 0604}) {
    const ProcessResult run = run_status(with_credentials(), mode, kNoBus[1]);
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(occurrences(run.err, kept_line()), 1u) << run.err;
    EXPECT_TRUE(run.err.ends_with(fmt::format(
        "\nConnection failed: config error: The credential store cannot be reached and {0} "
        "can be read by others: start a Secret Service, or make the file readable by you only "
        "(chmod 600 {0})\n",
        config_.string())))
        << run.err;
    EXPECT_EQ(run.err.find(kPassword), std::string::npos) << run.err;
    EXPECT_TRUE(sandbox_->request_log().empty());
  }
}

// Credentials moved into a store earlier; the store is gone now.
TEST_F(KeylessCli, FileWithoutCredentialsSaysHowToGetGoing) {
  const ProcessResult run = run_status(
      fmt::format("[broker]\nbase_url = \"{}\"\n", sandbox_->base_url()), 0600, kNoBus[1]);
  EXPECT_EQ(run.exit_status, 1) << run.err;
  EXPECT_EQ(run.err.find("stay in"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("\nConnection failed: config error: Failed to load username from "
                         "keyring: Could not connect: No such file or directory. Start a Secret "
                         "Service, or put username and password in the configuration file and "
                         "make it readable by you only (chmod 600)\n"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(sandbox_->request_log().empty());
}

// With a Secret Service the credentials move there as always: no word about
// reaching the store, one about the rewrite, and the file no longer holds them.
TEST_F(KeylessCli, ReachableStoreTakesTheCredentials) {
  config_ = write("config.toml", with_credentials());
  ::chmod(config_.c_str(), 0644);
  const ProcessResult run = run_process(
      QUORVANE_SECRET_SERVICE_SCRIPT, {QUORVANE_CLI_PATH, "--config", config_.string(), "status"},
      {{"QUORVANE_PRIVATE_BUS", std::nullopt}, {"QUORVANE_DXTRADE_DELAY_SCALE", "0.05"}},
      std::chrono::seconds(60));
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err.find("cannot be reached"), std::string::npos) << run.err;
  EXPECT_NE(
      run.err.find(fmt::format(
          "Warning: the user name and password for {} moved into the credential store, and {} was "
          "written anew from its settings: its comments, its layout and any unknown keys are gone\n"
          "Connecting to ",
          sandbox_->base_url(), config_.string())),
      std::string::npos)
      << run.err;
  EXPECT_EQ(read(config_).find(kPassword), std::string::npos);
}

}  // namespace
}  // namespace quorvane::testing
