// Every Interactive Brokers command with the diagnostic switch on, from a
// configuration that still holds a user name and password: the password
// shows nowhere in what the program prints or journals.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "process_runner.hpp"
#include "sandbox_process.hpp"

namespace quorvane::testing {
namespace {

// The value must be one that no command would print for another reason, since the final check is a
// plain text search.
constexpr const char* kPassword = "pw-Tw5-never-shown";

TEST(IbkrSecrets, NoCommandShowsOrJournalsThePassword) {
  // One gateway and one journal folder serve all the commands, so the changes made by one are
  // still there for those after it.
  const auto sandbox = SandboxProcess::start(nlohmann::json::object());
  ASSERT_TRUE(sandbox);
  const auto config = sandbox->folder() / "config.toml";
  const auto state_home = sandbox->folder() / "state";
  const struct {
    std::vector<std::string> command;
    int exit_status;
  } cases[] = {
      {{"status"}, 0},
      {{"status", "--json"}, 0},
      {{"positions"}, 0},
      {{"orders", "--json"}, 0},
      {{"accounts"}, 0},
      {{"probe-history"}, 0},
      {{"search", "AAPL"}, 0},
      {{"instrument", "AAPL", "--json"}, 0},
      {{"buy", "AAPL", "10", "--preview"}, 0},
      {{"buy", "MSFT", "5", "--limit", "400", "--yes"}, 0},
      {{"sell", "AAPL", "3", "--limit", "150", "--yes", "--json"}, 0},
      {{"cancel", "7", "--yes"}, 0},
      {{"close", "MSFT", "--yes"}, 0},
  };
  // Pairs a label with a captured text. The texts are searched together once all the commands have
  // run.
  std::vector<std::pair<std::string, std::string>> shown;
  for (const auto& c : cases) {
    // Written afresh each time: the first load of a file moves its secrets out.
    std::ofstream(config) << fmt::format(
        "[broker]\nbroker_type = \"ibkr\"\nbase_url = \"https://ibkr.example\"\n"
        "gateway_address = \"127.0.0.1:{}\"\nusername = \"ann\"\npassword = \"{}\"\n",
        sandbox->tws_port(), kPassword);
    // The program started is the secret service script, so the path of the command-line program is
    // passed to it as the first argument, ahead of that program's own options.
    std::vector<std::string> arguments = {QUORVANE_CLI_PATH, "--config", config.string()};
    arguments.insert(arguments.end(), c.command.begin(), c.command.end());
    const ProcessResult run = run_process(QUORVANE_SECRET_SERVICE_SCRIPT, arguments,
                                          {{"QUORVANE_PRIVATE_BUS", std::nullopt},
                                           {"QUORVANE_DEBUG", "1"},
                                           {"QUORVANE_DXTRADE_DELAY_SCALE", "0.05"},
                                           {"XDG_STATE_HOME", state_home.string()}},
                                          std::chrono::seconds(60));
    std::string name;
    for (const std::string& word : c.command) {
      name += name.empty() ? word : " " + word;
    }
    // The status matters to the test's meaning: a command that stopped early would print little,
    // and finding no password in it would prove nothing.
    EXPECT_EQ(run.exit_status, c.exit_status) << name << "\n" << run.err;
    shown.emplace_back(name + " (standard output)", run.out);
    shown.emplace_back(name + " (standard error)", run.err);
  }
  // The journal is read once, after the loop, because the commands all append to the same file.
  std::ifstream journal(state_home / "quorvane" / "journal.jsonl", std::ios::binary);
  shown.emplace_back("journal", std::string(std::istreambuf_iterator<char>(journal),
                                            std::istreambuf_iterator<char>()));
  // A file that could not be opened would give an empty text and pass the password search. Looking
  // for the last command's action shows that the journal was really read and reaches to the end of
  // the run.
  EXPECT_NE(shown.back().second.find("\"close\""), std::string::npos) << shown.back().second;

  for (const auto& [where, text] : shown) {
    EXPECT_EQ(text.find(kPassword), std::string::npos) << where << ":\n" << text;
  }
}

}  // namespace
}  // namespace quorvane::testing
