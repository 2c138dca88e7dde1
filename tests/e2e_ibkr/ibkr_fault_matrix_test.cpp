// Every step of the Interactive Brokers connect and every command, run as the
// real quorvane-cli against a sandbox gateway that fails it on purpose: a
// refused or reset socket, silence, a connection closed, reset, cut in the
// middle of a message or sent a message past the protocol's size limit. Each
// row ends in its own error, with exit status 1, or 3 where an order or cancel
// may have reached the gateway, no crash and no wait beyond the shortened
// bounds.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "process_runner.hpp"
#include "sandbox_process.hpp"

namespace quorvane::testing {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

json gateway() {
  return json::parse(R"json({
    "next_valid_id": 100,
    "accounts": ["DU111"],
    "positions": [
      {"account": "DU111", "con_id": 265598, "symbol": "AAPL", "position": 100, "average_cost": 172.5},
      {"account": "DU111", "con_id": 272093, "symbol": "MSFT", "position": -20, "average_cost": 410.25}
    ],
    "account_summary": [
      {"account": "DU111", "tag": "NetLiquidation", "value": "125000.50", "currency": "USD"},
      {"account": "DU111", "tag": "TotalCashValue", "value": "98000.25", "currency": "USD"}
    ],
    "open_orders": [
      {"order_id": 7, "account": "DU111", "con_id": 265598, "symbol": "AAPL", "action": "BUY",
       "quantity": 10, "order_type": "LMT", "limit_price": 165.0, "tif": "DAY", "status": "Submitted"},
      {"order_id": 8, "account": "DU111", "con_id": 272093, "symbol": "MSFT", "action": "SELL",
       "quantity": 5, "order_type": "LMT", "limit_price": 420.0, "tif": "DAY", "status": "Submitted"}
    ],
    "contracts": [
      {"con_id": 265598, "symbol": "AAPL", "primary_exchange": "NASDAQ", "description": "APPLE INC"},
      {"con_id": 272093, "symbol": "MSFT", "primary_exchange": "NASDAQ", "description": "MICROSOFT"}
    ]
  })json");
}

constexpr const char* kConnectFailed =
    "Connection failed: config error: Failed to connect to TWS/Gateway at 127.0.0.1:{port} "
    "(client_id=7): ";

struct FaultRow {
  const char* name;
  // The gateway's "faults" object, or with "errors" the scenario's errors.
  const char* fault;
  std::vector<std::string> command;
  int exit_status;
  // A stable part of standard error (of standard output for the outcome
  // line of a sent order or cancel); "{port}" stands for the gateway port.
  std::string error;
  bool outcome_line = false;
};

void PrintTo(const FaultRow& row, std::ostream* out) {
  *out << row.name;
}

constexpr const char* kUnacknowledged =
    "Order 100 sent; no acknowledgement within 1 s. It may be working: check "
    "`quorvane-cli orders`.";

std::string connect_failed(const char* rest) {
  return std::string(kConnectFailed) + rest;
}

const std::vector<FaultRow>& rows() {
  static const std::vector<FaultRow> table = {
      // Socket connect and handshake.
      {"Refused",
       R"({"refuse": true})",
       {"status"},
       1,
       connect_failed(
           "cannot connect to 127.0.0.1:{port}: Connection refused — is TWS/Gateway running")},
      {"HandshakeReset",
       R"({"handshake": "reset"})",
       {"status"},
       1,
       connect_failed("connection reset")},
      {"HandshakeClosed",
       R"({"handshake": "close"})",
       {"positions"},
       1,
       connect_failed(
           "the gateway closed the connection during the handshake: failed to fill whole buffer")},
      {"HandshakeSilent", R"({"stop_answering": "handshake"})", {"orders"}, 1, connect_failed("")},
      // Start of the API session: next valid id and managed accounts.
      {"StartApiSilent", R"({"stop_answering": "start_api"})", {"accounts"}, 1, connect_failed("")},
      {"ClientIdInUse",
       R"({"client_ids_in_use": [7]})",
       {"status"},
       1,
       connect_failed("the gateway closed the connection before the API session started: failed "
                      "to fill whole buffer (gateway error 326: Unable to connect as the client id "
                      "is already in use. Retry with a unique client id.)")},
      // The snapshot requests. A snapshot request that fails leaves that part unknown with a line
      // on standard error; the connect goes on, and a report that needs the part says it never
      // came.
      {"RequestsSilent",
       R"({"stop_answering": "requests"})",
       {"status"},
       1,
       "[ibkr] failed to fetch positions: "},
      {"PositionsClosed", R"({"drop_during": "positions"})", {"status"}, 1, "Connection failed: "},
      {"PositionsReset",
       R"({"drop_during": "positions", "drop_mode": "reset"})",
       {"positions"},
       1,
       "Connection failed: "},
      {"PositionsTruncated",
       R"({"drop_during": "positions", "drop_mode": "truncate"})",
       {"positions"},
       1,
       "Connection failed: "},
      {"PositionsOversized",
       R"({"drop_during": "positions", "drop_mode": "oversize"})",
       {"status"},
       1,
       "Connection failed: "},
      {"SummaryTruncated",
       R"({"drop_during": "account_summary", "drop_mode": "truncate"})",
       {"status"},
       1,
       "Connection failed: "},
      {"SummaryOversized",
       R"({"drop_during": "account_summary", "drop_mode": "oversize"})",
       {"accounts"},
       1,
       "Connection failed: "},
      {"OpenOrdersClosed",
       R"({"drop_during": "all_open_orders"})",
       {"orders"},
       1,
       "Connection failed: "},
      {"OpenOrdersOversized",
       R"({"drop_during": "all_open_orders", "drop_mode": "oversize"})",
       {"orders"},
       1,
       "Connection failed: "},
      // Orders: once the order has gone out, a broken connection leaves its
      // fate unknown.
      {"OrderClosed",
       R"({"drop_during": "place_order"})",
       {"buy", "AAPL", "1", "--limit", "150", "--yes", "--wait", "1"},
       3,
       kUnacknowledged,
       true},
      {"OrderReset",
       R"({"drop_during": "place_order", "drop_mode": "reset"})",
       {"sell", "AAPL", "1", "--limit", "250", "--yes", "--wait", "1"},
       3,
       kUnacknowledged,
       true},
      {"OrderTruncated",
       R"({"drop_during": "place_order", "drop_mode": "truncate"})",
       {"buy", "AAPL", "1", "--limit", "150", "--yes", "--wait", "1"},
       3,
       kUnacknowledged,
       true},
      {"OrderOversized",
       R"({"drop_during": "place_order", "drop_mode": "oversize"})",
       {"buy", "AAPL", "1", "--limit", "150", "--yes", "--wait", "1"},
       3,
       kUnacknowledged,
       true},
      {"OrderSilent",
       R"({"silent_orders": true})",
       {"buy", "AAPL", "1", "--limit", "150", "--yes", "--wait", "1"},
       3,
       kUnacknowledged,
       true},
      {"PreviewClosed",
       R"({"drop_during": "place_order"})",
       {"buy", "AAPL", "1", "--limit", "150", "--preview"},
       1,
       "Preview failed: "},
      {"CloseOrderReset",
       R"({"drop_during": "place_order", "drop_mode": "reset"})",
       {"close", "MSFT", "--yes", "--wait", "1"},
       3,
       kUnacknowledged,
       true},
      {"CancelClosed",
       R"({"drop_during": "cancel_order"})",
       {"cancel", "7", "--yes", "--wait", "1"},
       3,
       "Cancel of order 7 requested; not confirmed within 1 s",
       true},
      {"CancelTruncated",
       R"({"drop_during": "cancel_order", "drop_mode": "truncate"})",
       {"cancel", "8", "--yes", "--wait", "1"},
       3,
       "Cancel of order 8 requested; not confirmed within 1 s",
       true},
      // Look-ups.
      {"SearchClosed",
       R"({"drop_during": "matching_symbols"})",
       {"search", "AA"},
       1,
       "Search failed: "},
      {"SearchOversized",
       R"({"drop_during": "matching_symbols", "drop_mode": "oversize"})",
       {"search", "AA"},
       1,
       "Search failed: "},
      {"SearchEmpty", R"({"empty_answer": "matching_symbols"})", {"search", "ZZ"}, 0, ""},
      {"InstrumentReset",
       R"({"drop_during": "contract_details", "drop_mode": "reset"})",
       {"instrument", "AAPL"},
       1,
       "Instrument lookup failed: "},
      {"InstrumentTruncated",
       R"({"drop_during": "contract_details", "drop_mode": "truncate"})",
       {"instrument", "AAPL"},
       1,
       "Instrument lookup failed: "},
      {"InstrumentEmpty",
       R"({"empty_answer": "contract_details"})",
       {"instrument", "AAPL"},
       1,
       "Instrument lookup failed: "},
  };
  return table;
}

std::string with_port(std::string text, int port) {
  const std::string mark = "{port}";
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
    text.replace(at, mark.size(), std::to_string(port));
  }
  return text;
}

class IbkrFaultMatrix : public ::testing::TestWithParam<FaultRow> {};

// Runs the row's command, with "--json" in front when asked.
ProcessResult run_row(const FaultRow& row, const SandboxProcess& sandbox, bool json_output) {
  const auto config = sandbox.folder() / "config.toml";
  std::ofstream(config) << fmt::format(
      "[broker]\nbroker_type = \"ibkr\"\nbase_url = \"https://ibkr.example\"\n"
      "gateway_address = \"127.0.0.1:{}\"\nclient_id = 7\n\n[account]\nid = \"DU111\"\n",
      sandbox.tws_port());
  std::vector<std::string> arguments = {"--config", config.string()};
  if (json_output) {
    arguments.push_back("--json");
  }
  arguments.insert(arguments.end(), row.command.begin(), row.command.end());
  // Silence ends at 3 % of the bounds (0.3 s to connect, 0.9 s for an
  // answer); a run past the limit has hung.
  return run_process(QUORVANE_CLI_PATH, arguments,
                     {{"QUORVANE_TIMEOUT_SCALE", "0.03"},
                      {"XDG_STATE_HOME", (sandbox.folder() / "state").string()}},
                     15s);
}

std::unique_ptr<SandboxProcess> start_gateway(const FaultRow& row) {
  json tws = gateway();
  tws["faults"] = json::parse(row.fault);
  return SandboxProcess::start({json{{"tws", tws}}});
}

TEST_P(IbkrFaultMatrix, EndsWithItsErrorAndStatusInTime) {
  const FaultRow& row = GetParam();
  const auto sandbox = start_gateway(row);
  ASSERT_TRUE(sandbox);
  const ProcessResult run = run_row(row, *sandbox, false);
  expect_fault_outcome(run, row.exit_status, row.outcome_line,
                       with_port(row.error, sandbox->tws_port()));
}

// With --json the same status and exactly one document: the result, or the
// failure with the error line the text run ends with.
TEST_P(IbkrFaultMatrix, WritesOneJsonDocumentWithTheSameStatus) {
  const FaultRow& row = GetParam();
  const auto sandbox = start_gateway(row);
  ASSERT_TRUE(sandbox);
  const ProcessResult run = run_row(row, *sandbox, true);
  EXPECT_EQ(run.exit_status, row.exit_status) << run.err;
  ASSERT_FALSE(run.out.empty()) << run.err;
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
  const json document = json::parse(run.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << run.out;
  if (row.exit_status == 0) {
    return;
  }
  EXPECT_TRUE(document.contains("outcome")) << run.out;
  if (!row.outcome_line) {
    // The row's text is the error line, unless it is a diagnostic line
    // ("[ibkr] …") before it.
    const std::string error = document.value("error", "");
    EXPECT_TRUE(row.error.starts_with("[") ||
                error.starts_with(with_port(row.error, sandbox->tws_port())))
        << run.out;
    EXPECT_NE(run.err.find("\n" + error + "\n"), std::string::npos) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, IbkrFaultMatrix, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<FaultRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quorvane::testing
