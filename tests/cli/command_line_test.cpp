/*
 * Runs the built command-line program as a separate process and judges it by exit status, standard
 * output and standard error. The fixture gives each test its own APPDATA directory with a
 * configuration that loads, so a run that stops early does so because of its arguments. Usage
 * errors must exit with 2 and leave standard output empty, while help and version must exit with 0
 * and leave standard error empty.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "process_runner.hpp"

namespace quorvane::testing {
namespace {

// Each entry is searched for as a substring of the help text, so the spacing inside an entry
// counts but the order of the entries does not.
constexpr const char* kHelpLines[] = {
    "Quorvane CLI",
    "-c,--config <CONFIG>        Path to config file",
    "status                      Connect and show account status",
    "positions                   Connect and show open positions",
    "orders                      Connect and show pending orders",
    "accounts                    Show accounts",
    "probe-history               Probe trade journal and trade history endpoints (dumps raw JSON)",
};

// Every usage error ends the run before anything is loaded, so a loadable
// configuration is put where the default location points.
class CommandLineTest : public ::testing::Test {
 protected:
  // The directory bears the name of the running test, which keeps tests of this fixture apart when
  // they run at the same time.
  void SetUp() override {
    appdata_ = std::filesystem::path(::testing::TempDir()) /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Creates the parent directories as well; the file stream below would not create them and
    // would fail without a message.
    std::filesystem::create_directories(appdata_ / "quorvane");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any test starts the program.
    std::ofstream(appdata_ / "quorvane" / "config.toml")
        << "[broker]\nbase_url = \"http://127.0.0.1:9\"\n";
  }
  void TearDown() override { std::filesystem::remove_all(appdata_); }

  // Hands the fixture's directory to the program as APPDATA. Tests that go through here do not
  // depend on the configuration of the user who runs them.
  ProcessResult run(const std::vector<std::string>& arguments) {
    return run_process(QUORVANE_CLI_PATH, arguments, {{"APPDATA", appdata_.string()}});
  }

  std::filesystem::path appdata_;
};

TEST_F(CommandLineTest, UsageErrorsExitWithStatusTwoBeforeLoading) {
  // The message is only a part of the expected error text. Where it is as short as "excludes", the
  // case leaves open which option is named first.
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{}, "A subcommand is required"},
      {{"frobnicate"},
       "Unknown command `frobnicate`; expected one of: status, positions, orders, accounts, "
       "probe-history"},
      {{"-c"}, "--config: 1 required <CONFIG> missing"},
      {{"--config"}, "--config: 1 required <CONFIG> missing"},
      {{"status", "-c"}, "--config: 1 required <CONFIG> missing"},
      {{"status", "extra"}, "The following argument was not expected: extra"},
      {{"--bogus", "status"}, "The following argument was not expected: --bogus"},
      {{"status", "orders"}, "The following argument was not expected: orders"},
      {{"buy", "AAPL", "1", "--trail", "1", "--trail-percent", "2"},
       "--trail excludes --trail-percent"},
      {{"buy", "AAPL", "1", "--trail", "1", "--limit", "2"}, "--limit excludes --trail"},
      {{"sell", "AAPL", "1", "--stop-loss", "0"}, "--stop-loss: must be a positive number"},
      {{"cancel"}, "cancel: give ORDER_ID or --all"},
      {{"cancel", "7", "--all"}, "excludes"},
      {{"cancel", "7", "--symbol", "AAPL"}, "--symbol requires --all"},
      {{"close"}, "close: give SYMBOL or --all"},
      {{"close", "--all", "--position", "X"}, "excludes"},
      {{"modify", "7"}, "modify: give --quantity, --limit or --stop"},
      // Quantities and prices are plain decimals sent exactly as typed.
      {{"buy", "AAPL", "1e19", "--yes"}, "QUANTITY: must be a plain decimal number such as 10"},
      {{"buy", "AAPL", "0x10", "--yes"}, "QUANTITY: must be a plain decimal number such as 10"},
      {{"sell", "AAPL", "1", "--limit", "1e-09", "--yes"},
       "--limit: must be a plain decimal number such as 10"},
      {{"buy", "AAPL", "10000000000000000000", "--yes"},
       "QUANTITY: must be at most 9007199254740992 (2^53)"},
      {{"buy", "AAPL", "1", "--limit", "0.10000000000000000001"},
       "--limit: has more digits than can be sent exactly; it would go out as 0.1"},
      {{"locate", "request", "AAPL", "1e3"}, "QUANTITY: must be a plain decimal number"},
  };
  for (const auto& c : cases) {
    // All cases share the assertions below, so the trace is what tells which argument list failed.
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ProcessResult result = run(c.arguments);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // Neither text may appear: the first would show that the run went on to connect, the second
    // that it tried to load the configuration.
    EXPECT_EQ(result.err.find("Connecting to"), std::string::npos);
    EXPECT_EQ(result.err.find("Error loading config"), std::string::npos);
  }
}

// The commit the version names is one of the source's history; a source
// that is no git checkout names none.
TEST_F(CommandLineTest, VersionGoesToStandardOutput) {
  for (const char* flag : {"-V", "--version"}) {
    const ProcessResult result = run({flag});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    std::smatch parts;
    // An assertion that ends the test, because the capture group is read below. The group is
    // optional and takes exactly eight hexadecimal digits, and parts refers into result.out, which
    // therefore has to stay alive and unchanged.
    ASSERT_TRUE(std::regex_match(result.out, parts,
                                 std::regex("quorvane-cli 0\\.9\\.114(?: \\(([0-9a-f]{8})\\))?\n")))
        << result.out;
    // With a commit in the version, git is asked whether that commit exists in the source
    // directory. Without one, it is asked for HEAD, which it cannot give where there is no
    // checkout.
    const std::vector<std::string> question =
        parts[1].matched
            ? std::vector<std::string>{"git",      "-C", QUORVANE_SOURCE_DIR,
                                       "cat-file", "-e", parts[1].str() + "^{commit}"}
            : std::vector<std::string>{"git", "-C", QUORVANE_SOURCE_DIR, "rev-parse", "HEAD"};
    const ProcessResult git = run_process("/usr/bin/env", question);
    // One comparison covers both cases: git must succeed when a commit was named and must fail
    // when none was.
    EXPECT_EQ(git.exit_status == 0, parts[1].matched) << result.out << git.err;
  }
}

TEST_F(CommandLineTest, HelpListsTheCommandsOnStandardOutput) {
  for (const char* flag : {"-h", "--help"}) {
    const ProcessResult result = run({flag});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    for (const char* line : kHelpLines) {
      EXPECT_NE(result.out.find(line), std::string::npos) << line;
    }
  }
}

// Help given after a command describes that command. The empty error stream also rules out the
// "Connecting to" line that the usage error test looks for there.
TEST_F(CommandLineTest, CommandHelpExitsWithoutConnecting) {
  const ProcessResult result = run({"status", "--help"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_NE(result.out.find("Connect and show account status"), std::string::npos);
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace quorvane::testing
