/*
 * Builds a config file and a command line for one run of the CLI, starts it inside a script that
 * provides a secret service, and returns the captured result. The other functions prepare sandbox
 * scenarios and pick requests out of the sandbox's log for tests to check. Runs share no files
 * here: each has a temporary folder that lasts until its process has ended.
 */
#include "cli_run.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace quorvane::testing {

namespace {

// A folder of its own for one run, removed with everything in it.
class RunFolder {
 public:
  RunFolder() {
    std::string pattern =
        (std::filesystem::path(::testing::TempDir()) / "quorvane-cli-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so pattern holds the real name only after
    // this call.
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
  }
  ~RunFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would delete the folder while the other object still used it.
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

std::string dxtrade_config(const std::string& base_url, const std::string& account_toml,
                           const std::string& password) {
  return fmt::format(
      "[broker]\nbroker_type = \"dxtrade\"\nbase_url = \"{}\"\nusername = \"demo\"\n"
      "password = \"{}\"\n\n[account]\n{}\n",
      base_url, password, account_toml);
}

ProcessResult run_cli(const std::string& base_url, const std::string& account_toml,
                      const CliOptions& options) {
  const RunFolder folder;
  const auto config = folder.path() / "config.toml";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the child reads it.
  std::ofstream(config) << dxtrade_config(base_url, account_toml, options.password);
  // A fresh bus and keyring for every run, also inside the test script's own.
  std::vector<EnvChange> environment = {
      {"QUORVANE_PRIVATE_BUS", std::nullopt},
      {"QUORVANE_DXTRADE_DELAY_SCALE", fmt::format("{}", options.delay_scale)}};
  environment.insert(environment.end(), options.environment.begin(), options.environment.end());
  std::vector<std::string> arguments = {QUORVANE_CLI_PATH, "--config", config.string(),
                                        options.command};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  std::optional<SignalWhen> signal_when = options.signal_when;
  // The process started below is the script, so the signal has to be aimed at the CLI by name.
  if (signal_when) {
    signal_when->program_name = "quorvane-cli";
  }
  return run_process(QUORVANE_SECRET_SERVICE_SCRIPT, arguments, environment, options.limit,
                     options.terminal_input, signal_when, options.error_is_terminal);
}

std::string faults(const char* endpoint, const char* fault) {
  return std::string(R"({"http_faults": {")") + endpoint + "\": " + fault + "}}";
}

std::string with_url(std::string text, const std::string& url) {
  const std::string mark = "{url}";
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
    text.replace(at, mark.size(), url);
    // Searching resumes after the inserted URL, so a mark inside the URL itself is not replaced
    // again and the loop ends.
    at += url.size();
  }
  return text;
}

std::vector<nlohmann::json> requests_to(const std::vector<nlohmann::json>& request_log,
                                        const std::string& path) {
  std::vector<nlohmann::json> found;
  for (const nlohmann::json& request : request_log) {
    if (request.value("path", "") == path) {
      found.push_back(request);
    }
  }
  return found;
}

void expect_todays_history_window(const nlohmann::json& request) {
  EXPECT_EQ(request.at("method"), "POST");
  EXPECT_EQ(request.at("body"), "");
  const std::string query = request.at("query");
  const auto from = std::stoll(query.substr(query.find("from=") + 5));
  const auto to = std::stoll(query.substr(query.find("&to=") + 4));
  EXPECT_LE(from, to) << query;
  // A day lasts 25 hours when clocks go back, so the window may be longer than 24.
  EXPECT_LT(to - from, 25LL * 3600 * 1000) << query;
  // New York is a whole number of hours from UTC in summer and winter, so its midnight has no odd
  // minutes.
  EXPECT_EQ(from % (3600 * 1000), 0) << query;
}

}  // namespace quorvane::testing
