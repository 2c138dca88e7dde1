/*
 * Runs the built program through its main path, from finding and loading the configuration to the
 * connection attempt, and checks the exit status and the exact or leading output. The tests write
 * their configurations into a folder of their own and aim connections at a loopback port with no
 * listener, so runs that get as far as connecting end in a failure with predictable text. The last
 * test calls connect_target directly, without starting a process.
 */
#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "main/connector_choice.hpp"
#include "process_runner.hpp"

namespace quorvane::testing {
namespace {

// A loopback port that nothing listens on, so a connector fails fast.
int closed_loopback_port() {
  // The port is left at zero, so bind lets the system choose a free one; getsockname then reads it
  // back, and closing the socket leaves it without a listener.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // The socket address holds the port in network byte order; the tests print it in host order.
  return ntohs(address.sin_port);
}

class MainFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Returns the full path as the program expects it on its command line. The name may contain
  // subfolders, but they must exist already, because opening the stream does not create them.
  std::string write_config(const std::string& name, const std::string& text) {
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path) << text;
    return path.string();
  }

  std::filesystem::path folder_;
};

TEST_F(MainFlowTest, MissingConfigFileEndsBeforeConnecting) {
  const std::string path = (folder_ / "absent.toml").string();
  const ProcessResult result = run_process(QUORVANE_CLI_PATH, {"status", "--config", path});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  // The path appears twice in the message, which is why the format string reuses argument 0.
  EXPECT_EQ(result.err, fmt::format("Error loading config: config error: Config file not found: "
                                    "{0}. Copy config.example.toml to {0}\n",
                                    path));
}

TEST_F(MainFlowTest, DefaultLocationNeedsAppdata) {
  // An APPDATA that is set but empty must behave like one that is unset. The other two variables
  // are removed so that no fallback location can be found.
  for (const std::optional<std::string>& appdata :
       {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    const ProcessResult result = run_process(
        QUORVANE_CLI_PATH, {"accounts"},
        {{"APPDATA", appdata}, {"XDG_CONFIG_HOME", std::nullopt}, {"HOME", std::nullopt}});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "Error loading config: config error: Cannot determine APPDATA directory\n");
  }
}

TEST_F(MainFlowTest, DefaultLocationIsUnderAppdataElseXdgConfigHomeElseHome) {
  const std::string root = folder_.string();
  // Each case takes away the variable that won the case before, so the next location in the order
  // has to be used.
  const struct {
    const char* folder;  // of quorvane/config.toml, under the test's folder
    std::vector<EnvChange> environment;
  } cases[] = {
      {"appdata",
       {{"APPDATA", root + "/appdata"}, {"XDG_CONFIG_HOME", root + "/xdg"}, {"HOME", root}}},
      {"xdg", {{"APPDATA", std::nullopt}, {"XDG_CONFIG_HOME", root + "/xdg"}, {"HOME", root}}},
      {".config", {{"APPDATA", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}, {"HOME", root}}},
  };
  // All three files are written before the first run. With just one present, a program that tried
  // the locations in the wrong order could still find the right file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    std::filesystem::create_directories(folder_ / c.folder / "quorvane");
    write_config(fmt::format("{}/quorvane/config.toml", c.folder),
                 fmt::format("[broker]\nbase_url = \"http://127.0.0.1:9/{}\"\n", c.folder));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const ProcessResult result = run_process(QUORVANE_CLI_PATH, {"status"}, c.environment);
    // Each base_url ends in its folder's name, so the start-up line tells which file was loaded.
    // Searching with rfind from position 0 tests for a prefix, as what follows is the connection
    // failure.
    EXPECT_EQ(
        result.err.rfind(fmt::format("Connecting to http://127.0.0.1:9/{}...\n", c.folder), 0), 0)
        << result.err;
  }
}

TEST_F(MainFlowTest, UnparsableConfigIsALoadError) {
  // The broken number -1e stands on the third line of the text, which is the line the error must
  // name.
  const std::string path =
      write_config("bad.toml", "[broker]\nbase_url = \"x\"\nclient_id = -1e\n");
  const ProcessResult result = run_process(QUORVANE_CLI_PATH, {"-c", path, "orders"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  // Just the beginning is fixed, since the parser's own wording follows the path.
  EXPECT_EQ(result.err.rfind(
                fmt::format("Error loading config: config error: Failed to parse {}: ", path), 0),
            0)
      << result.err;
  EXPECT_NE(result.err.find("line 3"), std::string::npos) << result.err;
}

// Every command connects before it prints; a failed connect prints one line
// after the start-up line and no report.
TEST_F(MainFlowTest, ConnectFailureEndsEveryCommandWithStatusOne) {
  const int port = closed_loopback_port();
  for (const char* type : {"dxtrade", "ibkr"}) {
    // The type is part of the URL, so the start-up line also shows that the right configuration
    // was read. The same closed port serves as base_url and gateway_address, so both kinds of
    // connector fail.
    const std::string base_url = fmt::format("http://127.0.0.1:{}/{}", port, type);
    const std::string path =
        write_config(fmt::format("{}.toml", type),
                     fmt::format("[broker]\nbroker_type = \"{}\"\nbase_url = \"{}\"\n"
                                 "gateway_address = \"127.0.0.1:{}\"\n",
                                 type, base_url, port));
    for (const char* command : {"status", "positions", "orders", "accounts", "probe-history"}) {
      SCOPED_TRACE(fmt::format("{} {}", type, command));
      const ProcessResult result = run_process(QUORVANE_CLI_PATH, {"-c", path, command});
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err.rfind(fmt::format("Connecting to {}...\n", base_url), 0), 0)
          << result.err;
      const std::size_t failure = result.err.find("Connection failed: ");
      // An assertion, because the two checks below use this position.
      ASSERT_NE(failure, std::string::npos) << result.err;
      EXPECT_EQ(result.err.find("Connection failed: ", failure + 1), std::string::npos);
      // The first newline after the failure must be the last character of the output, so nothing
      // is printed after that one line.
      EXPECT_EQ(result.err.find('\n', failure), result.err.size() - 1) << result.err;
    }
  }
}

// Without a base_url an Interactive Brokers configuration names the gateway
// it connects to.
TEST_F(MainFlowTest, IbkrWithoutBaseUrlShowsTheGatewayAddress) {
  // Used twice below: as the name shown in the start-up line and as the address in the connector's
  // own error.
  const std::string gateway = fmt::format("127.0.0.1:{}", closed_loopback_port());
  const std::string path = write_config(
      "ibkr.toml",
      fmt::format("[broker]\nbroker_type = \"ibkr\"\ngateway_address = \"{}\"\n", gateway));
  const ProcessResult result = run_process(QUORVANE_CLI_PATH, {"-c", path, "status"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err.rfind(fmt::format("Connecting to {}...\n", gateway), 0), 0) << result.err;
  EXPECT_NE(result.err.find(
                "Connection failed: config error: Failed to connect to TWS/Gateway at " + gateway),
            std::string::npos)
      << result.err;
}

// The default gateway is only named here: a process run would reach
// whatever listens on that well-known port.
TEST(ConnectTargetTest, BaseUrlElseTheGatewayOfInteractiveBrokers) {
  // Builds a configuration with just the three settings that matter to connect_target; the rest
  // keep their defaults.
  const auto config = [](BrokerType type, const char* base_url,
                         std::optional<std::string> gateway) {
    Config made;
    made.broker.broker_type = type;
    made.broker.base_url = base_url;
    made.broker.gateway_address = std::move(gateway);
    return made;
  };
  const struct {
    Config config;
    const char* shown;
  } cases[] = {
      {config(BrokerType::DxTrade, "https://dx.example", std::nullopt), "https://dx.example"},
      {config(BrokerType::Ibkr, "https://dx.example", "127.0.0.1:7497"), "https://dx.example"},
      {config(BrokerType::Ibkr, "", "127.0.0.1:7497"), "127.0.0.1:7497"},
      {config(BrokerType::Ibkr, "", std::nullopt), "127.0.0.1:4002"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(connect_target(c.config), c.shown);
  }
}

}  // namespace
}  // namespace quorvane::testing
