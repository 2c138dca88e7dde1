// locate request, accept and decline against the sandbox platform: the
// requests, the pushed updates as lines or JSON, the exit statuses and the
// journal's lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "cli_run.hpp"
#include "config/temp_folder.hpp"
#include "dxtrade/scenario.hpp"
#include "sandbox_process.hpp"

namespace quorvane::testing {
namespace {

using json = nlohmann::json;

// The test's own folder is the state folder, so the journal lands there.
class LocateCli : public TempFolderTest {
 protected:
  // Leaving out the terminal input runs the command without a terminal, so an accept then needs
  // --yes. Giving it supplies what a person would type at the prompt.
  ProcessResult run_locate(const SandboxProcess& sandbox, const std::vector<std::string>& arguments,
                           const std::string& account = "id = \"DXP-1001\"",
                           const std::optional<std::string>& terminal_input = std::nullopt) {
    CliOptions options;
    options.command = "locate";
    options.arguments = arguments;
    options.environment = {{"XDG_STATE_HOME", folder_.string()}};
    options.terminal_input = terminal_input;
    return run_cli(sandbox.base_url(), account, options);
  }

  // Reads the whole journal from its start on each call, so the results grow as a test goes on. A
  // journal that does not exist yet gives an empty list, while a line that is not valid JSON
  // throws and fails the test.
  std::vector<json> journal() const {
    std::vector<json> lines;
    std::ifstream file(folder_ / "quorvane" / "journal.jsonl");
    for (std::string line; std::getline(file, line);) {
      lines.push_back(json::parse(line));
    }
    return lines;
  }
};

// "METHOD path?query" of the locate requests, in order.
std::vector<std::string> locate_requests(const SandboxProcess& sandbox) {
  // Filters the sandbox's full log, which is not emptied by reading; callers therefore look at the
  // last entry to find the request of the latest run.
  std::vector<std::string> lines;
  for (const json& request : sandbox.request_log()) {
    const std::string path = request.value("path", "");
    if (path.starts_with("/api/shortlocate/")) {
      lines.push_back(request.at("method").get<std::string>() + " " + path + "?" +
                      request.at("query").get<std::string>());
    }
  }
  return lines;
}

// A pattern rather than a value, as the expiry depends on when the test runs: a UTC time to the
// second, with T between day and time and Z at the end.
const std::string kExpiry = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)";

// The sandbox offers the requested shares at 0.02 each; accepting fills the
// locate, declining ends it.
TEST_F(LocateCli, EachActionPrintsTheLocatesPushesAndJournalsItsOutcome) {
  // One sandbox serves all the cases, so their order matters. The first request creates locate
  // 900001, which the second case accepts; the third creates 900002, which the fourth declines and
  // the fifth tries in vain to accept.
  auto sandbox = SandboxProcess::start(json::object());
  ASSERT_TRUE(sandbox);
  struct Case {
    std::vector<std::string> arguments;
    int exit_status;
    std::string out_pattern;
    std::string err_part;
    std::string request;
    json journal;  // action, parameters, outcome; error set when refused
  };
  // The expected output is a regular expression because of the expiry. The totals are shares times
  // price: 100 * 0.02 = 2.00 and 50 * 0.02 = 1.00. The request strings also pin the parameter
  // names, which differ by action: accept sends the id as shortLocateOrderId, decline as locateId.
  const std::vector<Case> cases = {
      {{"request", "AAPL", "100"},
       0,
       "Locate 900001 AAPL Pending requested 100\n"
       "Locate 900001 AAPL Quoted requested 100 offer 100 @ 0.02 total 2.00 expires " +
           kExpiry + "\n",
       "",
       "POST /api/shortlocate/issue?accountId=DXP-1001&symbol=AAPL&quantity=100",
       {{"action", "locate-request"},
        {"parameters", {{"symbol", "AAPL"}, {"quantity", 100}}},
        {"outcome", "Quoted"}}},
      {{"accept", "900001", "--yes"},
       0,
       "Locate 900001 AAPL Accepted requested 100 offer 100 @ 0.02 total 2.00 expires " + kExpiry +
           "\n",
       "",
       "POST /api/shortlocate/accept?accountId=DXP-1001&shortLocateOrderId=900001",
       {{"action", "locate-accept"}, {"parameters", {{"id", "900001"}}}, {"outcome", "Accepted"}}},
      {{"request", "MSFT", "50"},
       0,
       "Locate 900002 MSFT Pending requested 50\n"
       "Locate 900002 MSFT Quoted requested 50 offer 50 @ 0.02 total 1.00 expires " +
           kExpiry + "\n",
       "",
       "POST /api/shortlocate/issue?accountId=DXP-1001&symbol=MSFT&quantity=50",
       {{"action", "locate-request"},
        {"parameters", {{"symbol", "MSFT"}, {"quantity", 50}}},
        {"outcome", "Quoted"}}},
      {{"decline", "900002"},
       0,
       "Locate 900002 MSFT Declined requested 50\n",
       "",
       "POST /api/shortlocate/decline?accountId=DXP-1001&locateId=900002",
       {{"action", "locate-decline"}, {"parameters", {{"id", "900002"}}}, {"outcome", "Declined"}}},
      // Accepting a declined locate: the platform refuses.
      {{"accept", "900002", "--yes"},
       1,
       "",
       "\nLocate accept failed: HTTP error: Short locate accept failed: HTTP status 409 from ",
       "POST /api/shortlocate/accept?accountId=DXP-1001&shortLocateOrderId=900002",
       {{"action", "locate-accept"}, {"parameters", {{"id", "900002"}}}, {"outcome", "refused"}}},
  };
  std::size_t journal_lines = 0;
  for (const Case& c : cases) {
    const std::string name = c.arguments.front() + " " + c.arguments.at(1);
    const ProcessResult run = run_locate(*sandbox, c.arguments);
    EXPECT_EQ(run.exit_status, c.exit_status) << name << "\n" << run.err;
    // regex_match has to cover the whole output, so a missing, extra or reordered line fails the
    // case.
    EXPECT_TRUE(std::regex_match(run.out, std::regex(c.out_pattern))) << name << "\n" << run.out;
    if (!c.err_part.empty()) {
      EXPECT_NE(run.err.find(c.err_part), std::string::npos) << name << "\n" << run.err;
    }
    const std::vector<std::string> requests = locate_requests(*sandbox);
    ASSERT_FALSE(requests.empty()) << name;
    // The log still holds the requests of the earlier cases, so the one this run sent is the last.
    EXPECT_EQ(requests.back(), c.request) << name;

    // One more journal line per action, whatever its outcome.
    const std::vector<json> lines = journal();
    // The counter rises inside the comparison: one line is expected after the first case and five
    // after the last. The refused accept counts as well.
    ASSERT_EQ(lines.size(), ++journal_lines) << name;
    const json& line = lines.back();
    EXPECT_EQ(line.at("broker"), "dxtrade");
    EXPECT_EQ(line.at("account"), "DXP-1001");
    // Compares only the members the case lists, so the journal line may hold others, and a failure
    // names the key that differs.
    for (const auto& [key, value] : c.journal.items()) {
      EXPECT_EQ(line.at(key), value) << name << ": " << key;
    }
    // Error and reply exclude each other. A run that ends with 0 has a null error and a reply; the
    // refused accept has an error and a null reply.
    EXPECT_EQ(line.at("error").is_null(), c.exit_status == 0) << name << "\n" << line.dump();
    EXPECT_EQ(line.at("reply").is_null(), c.exit_status != 0) << name << "\n" << line.dump();
  }
}

// Accepting an offer pays for the locate: a summary, and the confirmation of
// an order (--yes, or a person at a terminal; the locate id on a live account).
TEST_F(LocateCli, AcceptIsConfirmedLikeAnOrder) {
  auto sandbox = SandboxProcess::start(json::object());
  ASSERT_TRUE(sandbox);
  const std::string live = "id = \"DXL-2001\"\nallow_live = true";
  // Creates the offer 900001 that the cases below try to accept. It also leaves one locate request
  // in the log and one line in the journal, and both are relied on further down.
  ASSERT_EQ(run_locate(*sandbox, {"request", "AAPL", "100"}, live).exit_status, 0);
  const std::string summary = "Accept locate 900001, account DXL-2001 (Live)\n";
  // The run that really sends comes last, because it settles the offer; the two before it must
  // leave the offer open. For that last run only the summary is looked for on standard error.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> typed;
    std::string said;
    bool sent;
  } cases[] = {
      {"no terminal, no --yes",
       {"accept", "900001"},
       std::nullopt,
       summary + "Not sent: standard input is not a terminal; add --yes to send without asking.\n",
       false},
      {"live, y is not the id",
       {"accept", "900001"},
       "y\n",
       summary + "Live account DXL-2001: type the locate id 900001 to send: ",
       false},
      {"live, the id", {"accept", "900001"}, "900001\n", summary, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run = run_locate(*sandbox, c.arguments, live, c.typed);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    const std::vector<std::string> requests = locate_requests(*sandbox);
    // When nothing was sent, the last locate request is still the one that created the offer, so
    // the prefix does not match. That earlier request also means the list is not empty here.
    EXPECT_EQ(requests.back().starts_with("POST /api/shortlocate/accept?"), c.sent);
    EXPECT_EQ(run.exit_status, c.sent ? 0 : 1) << run.err;
  }
  // The refused runs journalled nothing: the request, then the accept.
  EXPECT_EQ(journal().size(), 2u);
}

// The same two updates that a text run prints as lines arrive here as one array, in the order they
// were pushed.
TEST_F(LocateCli, JsonIsTheListOfTheLocatesUpdates) {
  auto sandbox = SandboxProcess::start(json::object());
  ASSERT_TRUE(sandbox);
  const ProcessResult run = run_locate(*sandbox, {"request", "TSLA", "30", "--json"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const json updates = json::parse(run.out);
  ASSERT_EQ(updates.size(), 2u) << run.out;
  EXPECT_EQ(updates[0].at("status"), "Pending");
  // No offer exists while the locate is pending; the member is present but null, not left out.
  EXPECT_TRUE(updates[0].at("offer").is_null());
  // The locate id is a string, while the quantities and the price below are numbers.
  EXPECT_EQ(updates[1].at("id"), "900001");
  EXPECT_EQ(updates[1].at("symbol"), "TSLA");
  EXPECT_EQ(updates[1].at("status"), "Quoted");
  EXPECT_EQ(updates[1].at("requested_quantity"), 30);
  EXPECT_EQ(updates[1].at("offer").at("quantity"), 30);
  EXPECT_EQ(updates[1].at("offer").at("price_per_share"), 0.02);
}

// A platform that takes the request and pushes nothing: the locate was sent
// but how it ends is not known (the window is 10 s scaled by 0.05).
TEST_F(LocateCli, NoUpdateInTimeEndsWithOutcomeUnknown) {
  json dxtrade = sandbox::dxtrade::default_scenario();
  // The canned reply takes the place of the sandbox's own handling of the request: the client sees
  // a success, but no locate is created and so no update is pushed.
  dxtrade["http_faults"] = {{"short_locate_issue", {{"status", 200}, {"body", "{}"}}}};
  auto sandbox = SandboxProcess::start({{"dxtrade", dxtrade}});
  ASSERT_TRUE(sandbox);
  const ProcessResult run = run_locate(*sandbox, {"request", "AAPL", "100"});
  // Exit status 3 sets this apart from a refusal, which ends with 1: the request went out and may
  // still take effect, so a script must not treat it as failed.
  EXPECT_EQ(run.exit_status, 3) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("\nThe locate has not settled within 0.5 s; it may still change.\n"),
            std::string::npos)
      << run.err;
  // The run is journalled although it never settled, since the request was sent. Its outcome is
  // "no update" and its error is null, because the platform reported no failure.
  const std::vector<json> lines = journal();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].at("outcome"), "no update");
  EXPECT_TRUE(lines[0].at("error").is_null());
}

}  // namespace
}  // namespace quorvane::testing
