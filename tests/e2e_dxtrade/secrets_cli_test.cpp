// Every command with the diagnostic switch on, against the sandbox platform:
// the password, the session cookies and the CSRF token show nowhere in what
// the program prints or journals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "cli_run.hpp"
#include "dxtrade/scenario.hpp"
#include "sandbox_process.hpp"

namespace quorvane::testing {
namespace {

using json = nlohmann::json;

// Plants a known password and CSRF token in the sandbox's scenario, runs the program once per
// table row, and gathers standard output, standard error and the journal as labelled texts. The
// runs share one sandbox and one state folder, so the request log and the journal cover the whole
// series. After the last run the cookie values are read back from the request log, and each
// gathered text is searched for each secret.
constexpr const char* kPassword = "pw-Vq7-never-shown";
constexpr const char* kCsrfToken = "csrf-Kx93-never-shown";

// The values of the session cookies the program sent, as the sandbox logged them.
std::set<std::string> session_cookie_values(const std::vector<json>& request_log) {
  std::set<std::string> values;
  for (const json& request : request_log) {
    for (const json& header : request.at("headers")) {
      if (header.at(0) != "Cookie") {
        continue;
      }
      const std::string cookies = header.at(1);
      // Steps through the pairs between "; " marks. For "a=1; JSESSIONID=x" (17 characters) the
      // first end is 3 and start moves to 5; the next find gives npos, so end is 17 and start
      // becomes 19, which ends the loop.
      for (std::size_t start = 0; start < cookies.size();) {
        std::size_t end = cookies.find("; ", start);
        if (end == std::string::npos) {
          end = cookies.size();
        }
        const std::string pair = cookies.substr(start, end - start);
        const auto equals = pair.find('=');
        // Without a '=' the position is npos and substr takes the whole pair as the name. The npos
        // check below is needed because npos + 1 wraps to 0 and would store the name itself as a
        // value.
        const std::string name = pair.substr(0, equals);
        if (equals != std::string::npos && (name == "JSESSIONID" || name == "DXTFID")) {
          values.insert(pair.substr(equals + 1));
        }
        start = end + 2;
      }
    }
  }
  return values;
}

std::string file_text(const std::filesystem::path& path) {
  // A file that cannot be opened gives an empty string, not an error; the test notices through its
  // check that the journal holds a known entry.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DxTradeSecrets, NoCommandShowsOrJournalsThePasswordCookiesOrCsrfToken) {
  json dxtrade = sandbox::dxtrade::default_scenario();
  dxtrade["credentials"] = {{"username", "demo"}, {"password", kPassword}};
  dxtrade["csrf_token"] = kCsrfToken;
  const auto sandbox = SandboxProcess::start(json{{"dxtrade", dxtrade}});
  ASSERT_TRUE(sandbox);
  const auto state_home = sandbox->folder() / "state";
  const struct {
    std::string command;
    std::vector<std::string> arguments;
    int exit_status;
  } cases[] = {
      {"status", {}, 0},
      {"status", {"--json"}, 0},
      {"positions", {}, 0},
      {"orders", {"--json"}, 0},
      {"accounts", {}, 0},
      {"probe-history", {}, 0},
      {"search", {"a"}, 0},
      {"search", {"a", "--json"}, 0},
      {"instrument", {"AAPL"}, 0},
      {"quote", {"AAPL", "--json"}, 0},
      {"buy", {"AAPL", "10", "--limit", "200", "--preview"}, 0},
      {"buy", {"AAPL", "1", "--yes"}, 0},
      {"sell", {"MSFT", "5", "--limit", "412.5", "--tif", "GTC", "--yes", "--json"}, 0},
      {"cancel", {"501001", "--yes"}, 0},
      {"close", {"AAPL", "--yes", "--json"}, 0},
      {"history", {}, 0},
      {"history", {"--json"}, 0},
      {"locate", {"request", "AAPL", "100"}, 0},
      {"locate", {"accept", "900001", "--yes", "--json"}, 0},
      {"locate", {"request", "MSFT", "50"}, 0},
      {"locate", {"decline", "900002"}, 0},
  };
  std::vector<std::pair<std::string, std::string>> shown;
  for (const auto& c : cases) {
    CliOptions options;
    options.command = c.command;
    options.arguments = c.arguments;
    options.password = kPassword;
    // The state folder lies inside the sandbox's folder, which is where the journal is read from
    // after the loop.
    options.environment = {{"QUORVANE_DEBUG", "1"}, {"XDG_STATE_HOME", state_home.string()}};
    const ProcessResult run = run_cli(sandbox->base_url(), "id = \"DXP-1001\"", options);
    std::string name = c.command;
    for (const std::string& argument : c.arguments) {
      name += " " + argument;
    }
    // An EXPECT, so that the output of a command that failed is still gathered and searched.
    EXPECT_EQ(run.exit_status, c.exit_status) << name << "\n" << run.err;
    shown.emplace_back(name + " (standard output)", run.out);
    shown.emplace_back(name + " (standard error)", run.err);
  }
  // Added last, after all runs, so that shown.back() below is the journal.
  shown.emplace_back("journal", file_text(state_home / "quorvane" / "journal.jsonl"));
  // The switch was on, the commands journalled.
  EXPECT_NE(shown[1].second.find("\n[ws] "), std::string::npos) << shown[1].second;
  // The last row of the table is the decline, so finding its entry shows that journalling went on
  // to the end of the series.
  EXPECT_NE(shown.back().second.find("\"locate-decline\""), std::string::npos);

  std::set<std::string> secrets = session_cookie_values(sandbox->request_log());
  // The set keeps a repeated cookie once, so this asks for two different values. With no cookies
  // found, the search below would pass without having looked for any.
  ASSERT_GE(secrets.size(), 2u);
  secrets.insert(kPassword);
  secrets.insert(kCsrfToken);
  for (const auto& [where, text] : shown) {
    for (const std::string& secret : secrets) {
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << where << ":\n" << text;
    }
  }
}

}  // namespace
}  // namespace quorvane::testing
