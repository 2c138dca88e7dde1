// Every --json command, run as the real quorvane-cli against a sandbox
// platform that fails it in each way it can fail: the configuration or the
// connect, a refusal, a request left unanswered, a stream that closes, an
// action never confirmed. Each run keeps the exit status of its text run and
// writes exactly one JSON document: the failure with its error (the line on
// standard error) and its outcome.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_run.hpp"
#include "dxtrade/scenario.hpp"
#include "sandbox_process.hpp"

namespace quorvane::testing {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// Runs the command-line client with --json once for each row of a table, each time against a new
// sandbox whose scenario carries that row's fault. The row travels from rows() through the
// parameterised fixture into the test body, which patches the scenario, starts the sandbox, runs
// the client and then checks the exit status, the document and standard error against each other.
// A separate test runs the history probe without a fault. This account line is the default for a
// row; the rows about an unreadable configuration replace it with text that does not parse.
constexpr const char* kPaper = "id = \"DXP-1001\"";

// An aggregate filled by position. The account comes last and has a default, so most rows can
// leave it out.
struct JsonFailureRow {
  const char* name;
  std::string fault;  // merged into the default DXtrade scenario
  std::vector<std::string> command;
  int exit_status;
  const char* outcome;
  const char* error_start;  // "{url}" stands for the base URL
  const char* account = kPaper;
};

// GoogleTest finds this by argument-dependent lookup and uses it when it prints a parameter.
// Without it a failure would show the raw bytes of the struct instead of the row's name.
void PrintTo(const JsonFailureRow& row, std::ostream* out) {
  *out << row.name;
}

// The table is built on the first call and lives until the program ends, so the reference stays
// valid and nothing depends on the order in which globals are initialised.
const std::vector<JsonFailureRow>& rows() {
  const char* reset = R"({"action": "reset"})";
  // The outcome follows how far an action got. An error status from the platform gives "refused"
  // with exit 1; a reset after an order, cancel or close was sent gives "unknown" with exit 3,
  // since it may have taken effect; "not-sent" means it never went out. Commands that only read
  // end as "failed" with exit 1. A reset locate decline is the exception among the actions: it
  // counts as "refused" with exit 1.
  static const std::vector<JsonFailureRow> table = {
      {"StatusConfigUnreadable", "{}", {"status"}, 1, "failed", "Error loading config: ", "id = ["},
      {"BuyConfigUnreadable",
       "{}",
       {"buy", "AAPL", "1", "--yes"},
       1,
       "not-sent",
       "Error loading config: ",
       "id = ["},
      {"PositionsConnectRefused",
       faults("login", R"({"status": 401, "body": "denied"})"),
       {"positions"},
       1,
       "failed",
       "Connection failed: HTTP error: HTTP 401 from {url}/api/auth/login: denied"},
      {"OrdersConnectReset",
       faults("start_page", reset),
       {"orders"},
       1,
       "failed",
       "Connection failed: HTTP error: Recv failure"},
      {"AccountsConnectReset",
       faults("start_page", reset),
       {"accounts"},
       1,
       "failed",
       "Connection failed: HTTP error: Recv failure"},
      {"BuyRefused",
       faults("order_place", R"({"status": 400, "body": "bad"})"),
       {"buy", "AAPL", "1", "--yes"},
       1,
       "refused",
       "Order not sent: HTTP error: HTTP 400 from {url}/api/orders/single: bad"},
      {"SellReset",
       faults("order_place", reset),
       {"sell", "AAPL", "1", "--yes"},
       3,
       "unknown",
       "Order sent, no answer: HTTP error: Recv failure"},
      {"BuyNotConfirmed",
       "{}",
       {"buy", "AAPL", "1"},
       1,
       "not-sent",
       "Not sent: standard input is not a terminal"},
      {"PreviewRefused",
       faults("order_precheck", R"({"status": 500, "body": "x"})"),
       {"buy", "AAPL", "1", "--preview"},
       1,
       "failed",
       "Preview failed: HTTP error: HTTP 500 from {url}/api/prospectiveMetrics/orders/single: x"},
      {"CancelRefused",
       faults("order_cancel", R"({"status": 409, "body": "final"})"),
       {"cancel", "501001", "--yes"},
       1,
       "refused",
       "Order 501001 not cancelled: HTTP error: HTTP 409 from {url}/api/orders/cancel"},
      {"CancelReset",
       faults("order_cancel", reset),
       {"cancel", "501001", "--yes"},
       3,
       "unknown",
       "Cancel of order 501001 sent, no answer: HTTP error: Recv failure"},
      {"CloseRefused",
       faults("position_close", R"({"status": 404, "body": "none"})"),
       {"close", "AAPL", "--yes"},
       1,
       "refused",
       "Position AAPL-L1 not closed: HTTP error: HTTP 404 from {url}/api/positions/close: none"},
      {"CloseReset",
       faults("position_close", reset),
       {"close", "AAPL", "--yes"},
       3,
       "unknown",
       "Close of position AAPL-L1 sent, no answer: HTTP error: Recv failure"},
      {"CloseNoPosition",
       "{}",
       {"close", "NOPE", "--yes"},
       1,
       "not-sent",
       "No open position in NOPE."},
      {"SearchRefused",
       faults("suggest", R"({"status": 500, "body": "x"})"),
       {"search", "AA"},
       1,
       "failed",
       "Search failed: HTTP error: HTTP 500 from {url}/api/suggest?text=AA: x"},
      {"InstrumentReset",
       faults("instrument_info", reset),
       {"instrument", "AAPL"},
       1,
       "failed",
       "Instrument lookup failed: HTTP error: Recv failure"},
      {"HistoryRefused",
       faults("order_history", R"({"status": 500, "body": "x"})"),
       {"history"},
       1,
       "failed",
       "History request failed: HTTP error: HTTP status 500 from {url}"},
      {"HistoryStreamClosed",
       R"({"history": {"after_reply": "close"}})",
       {"history"},
       1,
       "failed",
       "The push stream closed before the order history arrived."},
      {"LocateRefused",
       faults("short_locate_issue", R"({"status": 500, "body": "x"})"),
       {"locate", "request", "AAPL", "100"},
       1,
       "refused",
       "Locate request failed: HTTP error: Short locate issue failed: HTTP status 500"},
      {"LocateDeclineReset",
       faults("short_locate_decline", reset),
       {"locate", "decline", "900001"},
       1,
       "refused",
       "Locate decline failed: HTTP error: Short locate decline failed: Recv failure"},
      {"ProbeRefused",
       faults("order_history", R"({"status": 500, "body": "x"})"),
       {"probe-history"},
       1,
       "failed",
       "POST failed: HTTP error: HTTP status 500 from {url}"},
  };
  return table;
}

class JsonFailureMatrix : public ::testing::TestWithParam<JsonFailureRow> {};

TEST_P(JsonFailureMatrix, WritesOneFailureDocumentWithTheTextRunsStatus) {
  const JsonFailureRow& row = GetParam();
  json dxtrade = sandbox::dxtrade::default_scenario();
  // A merge patch goes member by member into nested objects, so a fault changes only what it names
  // and the rest of the default scenario stays. The fault "{}" changes nothing.
  dxtrade.merge_patch(json::parse(row.fault));
  auto sandbox = SandboxProcess::start(json{{"dxtrade", dxtrade}});
  ASSERT_TRUE(sandbox);

  CliOptions options;
  // The flag takes the place of the command and the row's whole command follows as arguments, so
  // the rows are written without it.
  options.command = "--json";
  options.arguments = row.command;
  // The shortened waits keep the rows that end in a timeout or a closed stream quick. The state
  // folder lies inside the sandbox's own folder, which keeps a run's state apart from the user's
  // and from other rows.
  options.environment = {{"QUORVANE_TIMEOUT_SCALE", "0.03"},
                         {"XDG_STATE_HOME", (sandbox->folder() / "state").string()}};
  options.limit = 20s;
  const ProcessResult run = run_cli(sandbox->base_url(), row.account, options);

  EXPECT_EQ(run.exit_status, row.exit_status) << run.err;
  // Together with the next check this proves a single line: the text ends in a newline and the
  // first newline is also the last character. For "{}" and a newline the size is 3 and the newline
  // is found at 2. Empty output stops here, before the size is reduced by one.
  ASSERT_TRUE(run.out.ends_with("\n")) << run.out;
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "more than one line: " << run.out;
  // With exceptions turned off, text that is not JSON yields a discarded value, which is not an
  // object, so the assertion below reports the output instead of the parse throwing.
  const json document = json::parse(run.out, nullptr, false);
  ASSERT_TRUE(document.is_object()) << run.out;
  EXPECT_EQ(document.value("outcome", ""), row.outcome) << run.out;
  const std::string error = document.value("error", "");
  // Only the start is compared, because what follows, such as the detail after "Recv failure", is
  // left open by the row. The base URL is filled in here since it is known only once the sandbox
  // runs.
  EXPECT_TRUE(error.starts_with(with_url(row.error_start, sandbox->base_url()))) << error;
  // Searching for the whole error plus a newline ties the document to standard error: the line
  // there must end exactly where the document's error ends.
  EXPECT_NE(run.err.find(error + "\n"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Rows, JsonFailureMatrix, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<JsonFailureRow>& info) {
                           // The row's name becomes part of the test's name, so it must be unique
                           // in the table and made of letters, digits and underscores only.
                           return std::string(info.param.name);
                         });

// Without a failure the probe, too, writes one document: the pushed orders.
TEST(JsonProbe, WritesThePushedOrdersAsOneDocument) {
  auto sandbox = SandboxProcess::start(json::object());
  ASSERT_TRUE(sandbox);
  CliOptions options;
  options.command = "--json";
  options.arguments = {"probe-history"};
  const ProcessResult run = run_cli(sandbox->base_url(), kPaper, options);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
  const json orders = json::parse(run.out);
  ASSERT_TRUE(orders.is_array()) << run.out;
  // Must hold before the first element is read below; an empty list would be valid JSON but would
  // show nothing about its contents.
  ASSERT_FALSE(orders.empty()) << run.err;
  EXPECT_TRUE(orders[0].contains("orderChainId")) << run.out;
}

}  // namespace
}  // namespace quorvane::testing
