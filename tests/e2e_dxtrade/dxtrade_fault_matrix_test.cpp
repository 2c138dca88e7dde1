// Every step of the DXtrade connect and every command, run as the real
// quorvane-cli against a sandbox platform that fails it on purpose: an error
// status, a reset, silence, a broken push frame, a close in the middle. Each
// row ends in its own error (or the behaviour the platform client is known
// for), with exit status 1, or 3 where an order may be working, no crash and
// no wait beyond the shortened bounds.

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

constexpr const char* kPaper = "id = \"DXP-1001\"";
// No default stock route and not current at login: the connect switches,
// reopens the push stream and writes the route.
constexpr const char* kCashAccount = "id = \"DXP-1002\"";

// Push frames that break the WebSocket framing: a text frame announcing 100
// bytes of which one follows before the connection drops, and one announcing
// 32 MiB, past what the client takes.
constexpr const char* kTruncatedFrame = R"({"raw_hex": "816441"})";
constexpr const char* kOversizedFrame = R"({"raw_hex": "817f0000000002000000"})";

constexpr const char* kNoAccount =
    "Connection failed: live account guard: account unknown is not a paper account "
    "(paperMoney=None). Set allow_live = true to trade on live accounts.";
constexpr const char* kTooSlow = "HTTP error: Operation too slow.";
constexpr const char* kReset = "HTTP error: Recv failure: Connection reset by peer";

struct FaultRow {
  const char* name;
  // Merged into the sandbox's default DXtrade scenario (JSON merge patch).
  std::string fault;
  std::vector<std::string> command;  // the command and its arguments
  int exit_status;
  // A stable part of standard error (of standard output for the outcome
  // line of a sent order); "{url}" stands for the base URL.
  const char* error;
  const char* account = kPaper;
  bool outcome_line = false;
  // QUORVANE_TIMEOUT_SCALE. At 0.03 the HTTP stall bound is one second, too
  // short for a row that delays a reply by more than that on purpose.
  const char* timeout_scale = "0.03";
};

void PrintTo(const FaultRow& row, std::ostream* out) {
  *out << row.name;
}

std::string push_faults(const std::string& fault) {
  return R"({"push": {"faults": [)" + fault + "]}}";
}

const std::vector<FaultRow>& rows() {
  const std::string truncated =
      push_faults(std::string(R"({"frames_before": [)") + kTruncatedFrame +
                  R"(], "close_after_ms": 150, "close_mode": "drop"})");
  const std::string oversized =
      push_faults(std::string(R"({"frames_before": [)") + kOversizedFrame + "]}");
  const std::string second_oversized = push_faults(
      std::string(R"({"connections": [2], "frames_before": [)") + kOversizedFrame + "]}");
  const std::string handshake_closed =
      push_faults(R"({"delays_ms": {"HANDSHAKE": 5000}, "close_after_ms": 100})");
  const std::string handshake_dropped = push_faults(
      R"({"delays_ms": {"HANDSHAKE": 5000}, "close_after_ms": 100, "close_mode": "drop"})");
  const std::string collection_dropped = push_faults(
      R"({"delays_ms": {"POSITIONS": 5000}, "close_after_ms": 300, "close_mode": "drop"})");
  const std::string dropped_later =
      R"({"after_trading_reply": "nothing", "quotes": [],)"
      R"( "push": {"faults": [{"close_after_ms": 1500, "close_mode": "drop"}]}})";
  static const std::vector<FaultRow> table = {
      // Start page.
      {"StartPage404",
       faults("start_page", R"({"status": 404, "body": "gone"})"),
       {"status"},
       1,
       "Connection failed: HTTP error: HTTP 404 from {url}/: gone"},
      {"StartPage503",
       faults("start_page", R"({"status": 503, "body": "down"})"),
       {"positions"},
       1,
       "Connection failed: HTTP error: HTTP 503 from {url}/: down"},
      {"StartPageReset", faults("start_page", R"({"action": "reset"})"), {"orders"}, 1, kReset},
      {"StartPageSilent",
       faults("start_page", R"({"action": "silence"})"),
       {"accounts"},
       1,
       kTooSlow},
      // Login.
      {"Login401",
       faults("login", R"({"status": 401, "body": "denied"})"),
       {"status"},
       1,
       "Connection failed: HTTP error: HTTP 401 from {url}/api/auth/login: denied"},
      {"Login500",
       faults("login", R"({"status": 500, "body": "{\"error\":\"down\"}"})"),
       {"status"},
       1,
       "Connection failed: HTTP error: HTTP 500 from {url}/api/auth/login: {\"error\":\"down\"}"},
      {"LoginReset", faults("login", R"({"action": "reset"})"), {"status"}, 1, kReset},
      {"LoginTruncatedReply",
       faults("login", R"({"status": 200, "body": "{\"loginInfoTO\":{\"succ"})"),
       {"status"},
       1,
       "Connection failed: IO error: Failed to read JSON: "},
      {"LoginRefused",
       R"({"credentials": {"username": "demo", "password": "other"}})",
       {"status"},
       1,
       "Connection failed: login failed: Login failed: "
       R"({"loginInfoTO":{"errorCode":"INVALID_CREDENTIALS","successful":false}})"},
      // Account switch: an error status or no answer at all fails the
      // connect, also for the account that is already current.
      {"Switch500Fails",
       faults("account_switch", R"({"status": 500, "body": "busy"})"),
       {"status"},
       1,
       "Connection failed: HTTP error: account DXP-1001 could not be made current: 500 busy"},
      {"SwitchReset", faults("account_switch", R"({"action": "reset"})"), {"status"}, 1, kReset},
      {"SwitchSilent",
       faults("account_switch", R"({"action": "silence"})"),
       {"status"},
       1,
       kTooSlow},
      // User settings: both writes failing leave the route unset with a warning.
      {"RouteWritesFail",
       R"({"http_faults": {"user_settings_put": {"status": 500, "body": "no"},)"
       R"( "user_settings_post": {"status": 503, "body": "no"}}})",
       {"status"},
       0,
       "[connect] WARNING: Could not set default stock route: HTTP error: HTTP 503 from "
       "{url}/api/userSettings: no. Orders may be rejected.",
       kCashAccount},
      // Push upgrade.
      {"Upgrade403",
       faults("push_connector", R"({"status": 403})"),
       {"status"},
       1,
       "Connection failed: WebSocket error: HTTP error: 403 Forbidden"},
      {"Upgrade500",
       faults("push_connector", R"({"status": 500})"),
       {"status"},
       1,
       "Connection failed: WebSocket error: HTTP error: 500"},
      {"UpgradeReset",
       faults("push_connector", R"({"action": "reset"})"),
       {"status"},
       1,
       "Connection failed: WebSocket error: reading the upgrade answer failed: Connection reset"},
      {"UpgradeSilent",
       faults("push_connector", R"({"action": "silence"})"),
       {"status"},
       1,
       "Connection failed: WebSocket error: reading the upgrade answer timed out"},
      // Push handshake and collection: the connect keeps what arrived, which
      // without the ACCOUNTS message is no account at all.
      {"HandshakeClosed", handshake_closed, {"status"}, 1, kNoAccount},
      {"HandshakeDropped", handshake_dropped, {"accounts"}, 1, kNoAccount},
      {"TruncatedFrame", truncated, {"positions"}, 1, kNoAccount},
      {"OversizedFrame", oversized, {"orders"}, 1, kNoAccount},
      // After ACCOUNTS the connect goes on with what arrived, the account and
      // its metrics; the status, which counts positions and orders, says that
      // they never came.
      {"CollectionDroppedAfterAccounts",
       collection_dropped,
       {"status"},
       1,
       "positions were not received from the broker\norders were not received from the broker\n"},
      {"ReopenedStreamBroken", second_oversized, {"status"}, 1, kNoAccount, kCashAccount},
      // Orders.
      {"Preview500",
       faults("order_precheck", R"({"status": 500, "body": "x"})"),
       {"buy", "AAPL", "1", "--preview"},
       1,
       "Preview failed: HTTP error: HTTP 500 from {url}/api/prospectiveMetrics/orders/single: x"},
      {"Order400",
       faults("order_place", R"({"status": 400, "body": "{\"errorCode\":\"BAD\"}"})"),
       {"buy", "AAPL", "1", "--yes"},
       1,
       "Order not sent: HTTP error: HTTP 400 from {url}/api/orders/single: "
       "{\"errorCode\":\"BAD\"}"},
      {"Order500",
       faults("order_place", R"({"status": 500, "body": "down"})"),
       {"sell", "AAPL", "1", "--yes"},
       1,
       "Order not sent: HTTP error: HTTP 500 from {url}/api/orders/single: down"},
      {"OrderReset",
       faults("order_place", R"({"action": "reset"})"),
       {"buy", "AAPL", "1", "--yes"},
       3,
       "Order sent, no answer: HTTP error: Recv failure: Connection reset by peer. It may be "
       "working: check `quorvane-cli orders`."},
      {"OrderSilent",
       faults("order_place", R"({"action": "silence"})"),
       {"buy", "AAPL", "1", "--limit", "190", "--yes"},
       3,
       "Order sent, no answer: HTTP error: Operation too slow."},
      {"StreamDroppedDuringOrder",
       dropped_later,
       {"buy", "AAPL", "1", "--yes", "--wait", "1"},
       3,
       "Order 700001 sent; no acknowledgement within 1 s.",
       kPaper,
       true},
      // Cancel and close.
      {"Cancel409",
       faults("order_cancel", R"({"status": 409, "body": "final"})"),
       {"cancel", "501001", "--yes"},
       1,
       "Order 501001 not cancelled: HTTP error: HTTP 409 from "
       "{url}/api/orders/cancel?accountId=DXP-1001&orderChainId=501001: final"},
      {"CancelReset",
       faults("order_cancel", R"({"action": "reset"})"),
       {"cancel", "501001", "--yes"},
       3,
       "Cancel of order 501001 sent, no answer: HTTP error: Recv failure: Connection reset by "
       "peer."},
      {"StreamDroppedDuringCancel",
       dropped_later,
       {"cancel", "501001", "--yes", "--wait", "1"},
       3,
       "Cancel of order 501001 requested; not confirmed within 1 s",
       kPaper,
       true},
      {"Close404",
       faults("position_close", R"({"status": 404, "body": "none"})"),
       {"close", "AAPL", "--yes"},
       1,
       "Position AAPL-L1 not closed: HTTP error: HTTP 404 from {url}/api/positions/close: none"},
      {"CloseReset",
       faults("position_close", R"({"action": "reset"})"),
       {"close", "AAPL", "--yes"},
       3,
       "Close of position AAPL-L1 sent, no answer: HTTP error: Recv failure: Connection reset "
       "by peer."},
      // Look-ups.
      {"Search500",
       faults("suggest", R"({"status": 500, "body": "x"})"),
       {"search", "AA"},
       1,
       "Search failed: HTTP error: HTTP 500 from {url}/api/suggest?text=AA: x"},
      {"SearchTruncatedReply",
       faults("suggest", R"({"status": 200, "body": "{\"suggests\":[{\"id\":"})"),
       {"search", "AA"},
       1,
       "Search failed: IO error: Failed to read JSON: "},
      {"SearchSilent",
       faults("suggest", R"({"action": "silence"})"),
       {"search", "AA"},
       1,
       "Search failed: HTTP error: Operation too slow."},
      {"Instrument404",
       faults("instrument_info", R"({"status": 404, "body": "nf"})"),
       {"instrument", "AAPL"},
       1,
       "Instrument lookup failed: HTTP error: HTTP 404 from "
       "{url}/api/instruments/info?symbol=AAPL"},
      {"InstrumentReset",
       faults("instrument_info", R"({"action": "reset"})"),
       {"instrument", "AAPL"},
       1,
       "Instrument lookup failed: HTTP error: Recv failure"},
      // Quotes: a failed subscription is only logged; no quote comes.
      {"MarketData500",
       R"({"quotes": [], "http_faults": {"marketdata_subscribe": {"status": 500}}})",
       {"quote", "AAPL"},
       1,
       "AAPL  no quote within 0.25 s",
       kPaper,
       true},
      {"StreamDroppedDuringQuote",
       R"({"quotes": [], "push": {"faults": [{"close_after_ms": 900, "close_mode": "drop"}]}})",
       {"quote", "AAPL", "--json"},
       1,
       "AAPL  no quote within 0.25 s"},
      // History.
      {"History500",
       faults("order_history", R"({"status": 500, "body": "x"})"),
       {"history"},
       1,
       "History request failed: HTTP error: HTTP status 500 from "
       "{url}/api/orders/historyToOrders?from="},
      {"StreamClosedDuringHistory",
       R"({"history": {"after_reply": "close"}})",
       {"history"},
       1,
       "The push stream closed before the order history arrived."},
      {"StreamDroppedDuringHistory",
       R"({"history": {"after_reply": "drop"}})",
       {"history"},
       1,
       "The push stream closed before the order history arrived."},
      // Short locates.
      {"Locate500",
       faults("short_locate_issue", R"({"status": 500, "body": "x"})"),
       {"locate", "request", "AAPL", "100"},
       1,
       "Locate request failed: HTTP error: Short locate issue failed: HTTP status 500 from "
       "{url}/api/shortlocate/issue?accountId=DXP-1001&symbol=AAPL&quantity=100"},
      {"StreamClosedDuringLocate",
       R"({"push": {"faults": [{"close_after_ms": 900}]},)"
       R"( "http_faults": {"short_locate_issue": {"delay_ms": 1200}}})",
       {"locate", "request", "AAPL", "100"},
       3,
       "The locate has not settled within 0.5 s; it may still change.",
       kPaper,
       false,
       "0.1"},
      {"LocateAccept409",
       faults("short_locate_accept", R"({"status": 409, "body": "no offer"})"),
       {"locate", "accept", "900001", "--yes"},
       1,
       "Locate accept failed: HTTP error: Short locate accept failed: HTTP status 409 from "
       "{url}/api/shortlocate/accept?accountId=DXP-1001&shortLocateOrderId=900001"},
      {"LocateDeclineReset",
       faults("short_locate_decline", R"({"action": "reset"})"),
       {"locate", "decline", "900001"},
       1,
       "Locate decline failed: HTTP error: Short locate decline failed: Recv failure: "
       "Connection reset by peer"},
  };
  return table;
}

class DxTradeFaultMatrix : public ::testing::TestWithParam<FaultRow> {};

TEST_P(DxTradeFaultMatrix, EndsWithItsErrorAndStatusInTime) {
  const FaultRow& row = GetParam();
  json dxtrade = sandbox::dxtrade::default_scenario();
  dxtrade.merge_patch(json::parse(row.fault));
  auto sandbox = SandboxProcess::start(json{{"dxtrade", dxtrade}});
  ASSERT_TRUE(sandbox);

  CliOptions options;
  options.command = row.command.front();
  options.arguments.assign(row.command.begin() + 1, row.command.end());
  options.environment = {{"QUORVANE_TIMEOUT_SCALE", row.timeout_scale},
                         {"XDG_STATE_HOME", (sandbox->folder() / "state").string()}};
  // The shortened waits (at most a second or two each) plus a margin for a
  // busy machine: a run still going then has hung.
  options.limit = 20s;
  const ProcessResult run = run_cli(sandbox->base_url(), row.account, options);

  expect_fault_outcome(run, row.exit_status, row.outcome_line,
                       with_url(row.error, sandbox->base_url()));
}

INSTANTIATE_TEST_SUITE_P(Rows, DxTradeFaultMatrix, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<FaultRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quorvane::testing
