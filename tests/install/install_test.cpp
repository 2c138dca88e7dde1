#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli_run.hpp"
#include "config/temp_folder.hpp"
#include "process_runner.hpp"
#include "sandbox_process.hpp"

namespace quorvane::testing {
namespace {

class InstallTest : public TempFolderTest {
 public:
  using TempFolderTest::read;
};

// What one help screen lists: its options (every spelling), the values an
// option accepts ("{DAY,GTC}"), and its subcommands.
struct HelpScreen {
  std::vector<std::string> options;
  std::vector<std::string> values;
  std::vector<std::string> subcommands;
};

HelpScreen parse_help(const std::string& help) {
  HelpScreen screen;
  std::string section;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.front() != ' ') {
      section = line;
      continue;
    }
    // Entries start at the third column; deeper lines continue a description.
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') {
      continue;
    }
    const std::string entry = line.substr(2, line.find(' ', 2) - 2);
    if (section == "Subcommands:") {
      screen.subcommands.push_back(entry);
    } else if (section == "Options:") {
      std::istringstream spellings(entry);
      for (std::string spelling; std::getline(spellings, spelling, ',');) {
        screen.options.push_back(spelling);
      }
      const auto open = line.find(":{");
      if (open != std::string::npos) {
        std::istringstream values(line.substr(open + 2, line.find('}', open) - open - 2));
        for (std::string value; std::getline(values, value, ',');) {
          screen.values.push_back(value);
        }
      }
    }
  }
  return screen;
}

// Every word the help screens of the program and of its subcommands (and
// theirs) name: commands, options and option values.
std::set<std::string> help_words(std::vector<std::string> command = {}) {
  std::vector<std::string> arguments = command;
  arguments.push_back("--help");
  const ProcessResult run = run_process(QUORVANE_CLI_PATH, arguments);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const HelpScreen screen = parse_help(run.out);
  std::set<std::string> words(screen.options.begin(), screen.options.end());
  words.insert(screen.values.begin(), screen.values.end());
  for (const std::string& subcommand : screen.subcommands) {
    words.insert(subcommand);
    std::vector<std::string> deeper = command;
    deeper.push_back(subcommand);
    const std::set<std::string> nested = help_words(deeper);
    words.insert(nested.begin(), nested.end());
  }
  return words;
}

// Whether `word` stands in `text` on its own: not part of a longer name.
bool mentions(const std::string& text, const std::string& word) {
  const auto name_char = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
  };
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool starts = at == 0 || !name_char(text[at - 1]);
    const std::size_t end = at + word.size();
    if (starts && (end == text.size() || !name_char(text[end]))) {
      return true;
    }
  }
  return false;
}

// The man page's text with roff's escaped hyphens and font changes undone.
std::string man_page_text() {
  std::string text = InstallTest::read(std::filesystem::path(QUORVANE_SOURCE_DIR) / "cli" / "man" /
                                       "quorvane-cli.1");
  for (const std::string escape : {"\\-", "\\fB", "\\fI", "\\fR", "\\fP"}) {
    const std::string plain = escape == "\\-" ? "-" : "";
    for (auto at = text.find(escape); at != std::string::npos; at = text.find(escape, at)) {
      text.replace(at, escape.size(), plain);
      at += plain.size();
    }
  }
  return text;
}

TEST_F(InstallTest, ManPageAndCompletionsNameEveryCommandOptionAndValueOfTheHelp) {
  const std::set<std::string> words = help_words();
  // The screens themselves were read: a broken parse must not pass unseen.
  for (const char* known : {"--config", "status", "locate", "request", "--tif", "GTC", "--wait"}) {
    EXPECT_TRUE(words.contains(known)) << known;
  }
  const std::filesystem::path cli = std::filesystem::path(QUORVANE_SOURCE_DIR) / "cli";
  const struct {
    const char* name;
    std::string text;
  } documents[] = {
      {"man page", man_page_text()},
      {"bash completion", InstallTest::read(cli / "completions" / "quorvane-cli.bash")},
      {"zsh completion", InstallTest::read(cli / "completions" / "_quorvane-cli")},
  };
  for (const auto& document : documents) {
    ASSERT_FALSE(document.text.empty()) << document.name;
    for (const std::string& word : words) {
      EXPECT_TRUE(mentions(document.text, word)) << document.name << " lacks " << word;
    }
  }
}

// What the bash completion offers for each command line (the last word is
// the one being completed), one reply per line, sorted, in a folder that
// holds config.toml and other.txt.
TEST_F(InstallTest, BashCompletionTakesConfigWithEqualsAndAfterTheCommand) {
  std::ofstream(folder_ / "config.toml") << "";
  std::ofstream(folder_ / "other.txt") << "";
  const std::string script = R"(source "$1"; cd "$2"
offer() {
  COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=()
  _quorvane_cli
  printf '%s\n' "${COMPREPLY[@]}" | sort | grep . | paste -sd ' '
})";
  const struct {
    std::vector<std::string> words;
    std::string replies;
  } cases[] = {
      // Bash cuts "--config=co" at the "=".
      {{"--config", "=", "co"}, "config.toml"},
      {{"--config", "="}, "config.toml other.txt"},
      // Unless COMP_WORDBREAKS lacks it.
      {{"--config=co"}, "--config=config.toml"},
      {{"--config", "=", "config.toml", "st"}, "status"},
      {{"status", "-c"}, "-c"},
      {{"status", "--c"}, "--config"},
      {{"buy", "AAPL", "1", "-c", "ot"}, "other.txt"},
  };
  for (const auto& c : cases) {
    std::string calls = script + "\noffer quorvane-cli";
    for (const std::string& word : c.words) {
      calls += " '" + word + "'";
    }
    const ProcessResult run = run_process(
        "/bin/bash",
        {"-c", calls, "bash",
         (std::filesystem::path(QUORVANE_SOURCE_DIR) / "cli" / "completions" / "quorvane-cli.bash")
             .string(),
         folder_.string()});
    EXPECT_EQ(run.out, c.replies + "\n") << ::testing::PrintToString(c.words) << run.err;
  }
}

// The installed client has no helper beside it, only the one under
// libexec; moving the credentials into the store and logging in with them
// shows that it found and ran that one.
TEST_F(InstallTest, InstalledClientUsesTheKeyringHelperUnderLibexec) {
  const std::filesystem::path root = folder_ / "prefix";
  const ProcessResult install = run_process(
      QUORVANE_CMAKE_COMMAND,
      {"--install", QUORVANE_BUILD_DIR, "--prefix", root.string(), "--component", "client"});
  ASSERT_EQ(install.exit_status, 0) << install.out << install.err;

  for (const char* installed :
       {"bin/quorvane-cli", "libexec/quorvane/quorvane-keyring", "share/man/man1/quorvane-cli.1.gz",
        "share/bash-completion/completions/quorvane-cli",
        "share/zsh/vendor-completions/_quorvane-cli",
        "share/doc/quorvane-cli/config.example.toml"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(root / installed)) << installed;
  }
  ASSERT_FALSE(std::filesystem::exists(root / "bin" / "quorvane-keyring"));

  // Without a configuration the hint names the example that was installed.
  const ProcessResult unconfigured =
      run_process((root / "bin" / "quorvane-cli").string(),
                  {"--config", (root / "none.toml").string(), "status"});
  EXPECT_EQ(unconfigured.exit_status, 1);
  const auto example =
      std::filesystem::canonical(root / "share" / "doc" / "quorvane-cli" / "config.example.toml");
  EXPECT_NE(unconfigured.err.find(fmt::format(". Copy {} to ", example.string())),
            std::string::npos)
      << unconfigured.err;

  const auto sandbox = SandboxProcess::start(nlohmann::json::object());
  ASSERT_TRUE(sandbox);
  const auto config = root / "config.toml";
  std::ofstream(config) << dxtrade_config(sandbox->base_url(), "id = \"DXP-1001\"");
  const ProcessResult run = run_process(
      QUORVANE_SECRET_SERVICE_SCRIPT,
      {(root / "bin" / "quorvane-cli").string(), "--config", config.string(), "status"},
      {{"QUORVANE_PRIVATE_BUS", std::nullopt}, {"QUORVANE_DXTRADE_DELAY_SCALE", "0.05"}},
      std::chrono::seconds(60));
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.out.find("Account:  DXP-1001 (DXP-1001)"), std::string::npos) << run.out;
  EXPECT_EQ(InstallTest::read(config).find("password"), std::string::npos)
      << InstallTest::read(config);
}

}  // namespace
}  // namespace quorvane::testing
