#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process_runner.hpp"

namespace quorvane::testing {
namespace {

// A loopback port that nothing listens on, so a connector fails fast.
int closed_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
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
  EXPECT_EQ(result.err, fmt::format("Error loading config: config error: Config file not found: "
                                    "{0}. Copy config.example.toml to {0}\n",
                                    path));
}

TEST_F(MainFlowTest, DefaultLocationNeedsAppdata) {
  for (const std::optional<std::string>& appdata :
       {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    const ProcessResult result =
        run_process(QUORVANE_CLI_PATH, {"accounts"}, {{"APPDATA", appdata}});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "Error loading config: config error: Cannot determine APPDATA directory\n");
  }
}

TEST_F(MainFlowTest, DefaultLocationIsUnderAppdata) {
  std::filesystem::create_directories(folder_ / "quorvane");
  write_config("quorvane/config.toml",
               "[broker]\nbase_url = \"http://127.0.0.1:9/from-appdata\"\n");
  const ProcessResult result =
      run_process(QUORVANE_CLI_PATH, {"status"}, {{"APPDATA", folder_.string()}});
  EXPECT_EQ(result.err.rfind("Connecting to http://127.0.0.1:9/from-appdata...\n", 0), 0)
      << result.err;
}

TEST_F(MainFlowTest, UnparsableConfigIsALoadError) {
  const std::string path =
      write_config("bad.toml", "[broker]\nbase_url = \"x\"\nclient_id = -1e\n");
  const ProcessResult result = run_process(QUORVANE_CLI_PATH, {"-c", path, "orders"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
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
      ASSERT_NE(failure, std::string::npos) << result.err;
      EXPECT_EQ(result.err.find("Connection failed: ", failure + 1), std::string::npos);
      EXPECT_EQ(result.err.find('\n', failure), result.err.size() - 1) << result.err;
    }
  }
}

}  // namespace
}  // namespace quorvane::testing
