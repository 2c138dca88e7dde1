// The real quorvane-cli against the sandbox's TWS API gateway over a real
// socket: reports, account choice, the live-account guard and connect failures.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "process_runner.hpp"
#include "sandbox_process.hpp"

namespace quorvane::testing {
namespace {

// Feeds one gateway scenario to a sandbox, points the program at it through a config file in the
// sandbox's folder, and checks the exit status and both output streams. The scenario is built
// afresh on each call, so a test can change the server version or add faults without affecting
// another. Most tests go through run_cli, which starts, configures and runs in one step; those
// that need a shell or a changed environment do these steps themselves. The expected texts are
// derived from the scenario's numbers, so both must change together.
nlohmann::json gateway_scenario() {
  // Several rows exist to be kept out of the DU111 reports: the position and the summary value of
  // U222, the GONE position with quantity 0, and the USD ledger row of 300.00 beside the BASE row
  // of 310.00. NetLiquidation differs from EquityWithLoanValue, so a mix-up of the two would show
  // in the equity line.
  return nlohmann::json::parse(R"json({
    "server_version": 193,
    "next_valid_id": 100,
    "accounts": ["DU111", "U222"],
    "positions": [
      {"account": "DU111", "con_id": 265598, "symbol": "AAPL", "position": 100, "average_cost": 172.5},
      {"account": "U222", "con_id": 265598, "symbol": "AAPL", "position": 5, "average_cost": 150},
      {"account": "DU111", "con_id": 4001, "symbol": "GONE", "position": 0, "average_cost": 10},
      {"account": "DU111", "con_id": 272093, "symbol": "MSFT", "position": -20, "average_cost": 410.25}
    ],
    "account_summary": [
      {"account": "DU111", "tag": "AccountType", "value": "INDIVIDUAL", "currency": ""},
      {"account": "DU111", "tag": "NetLiquidation", "value": "125000.50", "currency": "USD"},
      {"account": "DU111", "tag": "TotalCashValue", "value": "98000.25", "currency": "USD"},
      {"account": "DU111", "tag": "EquityWithLoanValue", "value": "124500", "currency": "USD"},
      {"account": "DU111", "tag": "AvailableFunds", "value": "110000", "currency": "USD"},
      {"account": "DU111", "tag": "InitMarginReq", "value": "14500", "currency": "USD"},
      {"account": "U222", "tag": "EquityWithLoanValue", "value": "999", "currency": "USD"}
    ],
    "ledger": [
      {"account": "DU111", "tag": "UnrealizedPnL", "value": "300.00", "currency": "USD"},
      {"account": "DU111", "tag": "UnrealizedPnL", "value": "310.00", "currency": "BASE"}
    ],
    "open_orders": [
      {"order_id": 7, "account": "DU111", "con_id": 265598, "symbol": "AAPL", "action": "BUY",
       "quantity": 10, "order_type": "LMT", "limit_price": 165.0, "tif": "DAY",
       "status": "Submitted"},
      {"order_id": 8, "account": "DU111", "con_id": 272093, "symbol": "MSFT", "action": "SELL",
       "quantity": 5, "order_type": "MKT", "tif": "GTC", "status": "PreSubmitted",
       "status_first": true}
    ],
    "pnl": [{"account": "DU111", "daily": 12.5, "unrealized": 310, "realized": 0}]
  })json");
}

// Keeps the sandbox together with the program's result, so that a test can still ask for its port
// when it builds the expected text.
struct GatewayRun {
  std::unique_ptr<SandboxProcess> sandbox;
  ProcessResult cli;
};

// Starts a sandbox with the gateway scenario and runs one command against it.
GatewayRun run_cli(const nlohmann::json& tws, const std::string& command,
                   const std::string& account_lines = "", int client_id = 7) {
  GatewayRun run;
  run.sandbox = SandboxProcess::start({nlohmann::json{{"tws", tws}}});
  // A failed start leaves the sandbox null and cli unfilled, so callers assert on the sandbox
  // before they read anything else.
  if (!run.sandbox) {
    return run;
  }
  const auto config = run.sandbox->folder() / "config.toml";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the program starts. The account lines come last because they belong to the [account]
  // table.
  std::ofstream(config) << fmt::format(
      "[broker]\nbroker_type = \"ibkr\"\nbase_url = \"https://ibkr.example\"\n"
      "gateway_address = \"127.0.0.1:{}\"\nclient_id = {}\n\n[account]\n{}",
      run.sandbox->tws_port(), client_id, account_lines);
  run.cli = run_process(QUORVANE_CLI_PATH, {"--config", config.string(), command});
  return run;
}

TEST(IbkrCliTest, ReportsShowTheChosenAccountsSnapshot) {
  // No account is configured here, and the first one listed, DU111, is used. The Cost column is
  // quantity times average cost without the sign: 100 x 172.5 = 17250 and 20 x 410.25 = 8205.
  // Submitted prints as WORKING and PreSubmitted as PENDING, and the market order, which has no
  // limit price, prints 0.00.
  const struct {
    const char* command;
    const char* report;
  } cases[] = {
      {"status",
       "=== Account Status ===\n"
       "Account:  DU111 (DU111)\n"
       "Type:     Paper\n"
       "Currency: USD\n"
       "\n"
       "--- Metrics ---\n"
       "Equity:             124500.00\n"
       "Cash Balance:        98000.25\n"
       "Available Funds:    110000.00\n"
       "Open P&L:              310.00\n"
       "Initial Margin:      14500.00\n"
       "\n"
       "Positions: 2\n"
       "Orders:    2\n"},
      {"positions",
       "Symbol          Qty         Cost   Cost Basis\n"
       "----------------------------------------------\n"
       "AAPL          100.0     17250.00       172.50\n"
       "MSFT          -20.0      8205.00       410.25\n"},
      {"orders",
       "Symbol       Side     Type      Qty      Price     Status\n"
       "----------------------------------------------------------\n"
       "AAPL          BUY    LIMIT     10.0     165.00    WORKING\n"
       "MSFT         SELL   MARKET      5.0       0.00    PENDING\n"},
      {"accounts",
       "=== Accounts ===\n"
       "  DU111 (DU111) - Paper  *\n"
       "  U222 (U222) - Live \n"},
  };
  for (const auto& c : cases) {
    const auto run = run_cli(gateway_scenario(), c.command);
    ASSERT_TRUE(run.sandbox);
    EXPECT_EQ(run.cli.exit_status, 0) << c.command << "\n" << run.cli.err;
    EXPECT_EQ(run.cli.out, c.report) << c.command;
    // The first line shows base_url, while the connection itself goes to gateway_address. The port
    // is known only once the sandbox runs, so the text is built for each run.
    EXPECT_NE(run.cli.err.find(fmt::format("Connecting to https://ibkr.example...\n"
                                           "[ibkr] connecting to 127.0.0.1:{} with client_id=7\n"
                                           "[ibkr] connected successfully (server_version=193)\n",
                                           run.sandbox->tws_port())),
              std::string::npos)
        << run.cli.err;
  }
}

// Standard output on a full disk: the report is lost, and the run says so
// and fails instead of ending as if it had been printed.
TEST(IbkrCliTest, ReportThatCannotBeWrittenFailsTheRun) {
  const auto sandbox = SandboxProcess::start({nlohmann::json{{"tws", gateway_scenario()}}});
  ASSERT_TRUE(sandbox);
  const auto config = sandbox->folder() / "config.toml";
  std::ofstream(config) << fmt::format(
      "[broker]\nbroker_type = \"ibkr\"\ngateway_address = \"127.0.0.1:{}\"\nclient_id = 7\n",
      sandbox->tws_port());
  const std::vector<std::vector<std::string>> runs = {
      {"status"}, {"--json", "positions"}, {"accounts"}, {"--version"}};
  for (const std::vector<std::string>& words : runs) {
    // The shell takes the first word after the script as $0 and the rest as "$@", so the program's
    // path is $0 and its options follow. With exec the program replaces the shell, and the exit
    // status seen is its own. Writes to /dev/full fail with "No space left on device".
    std::vector<std::string> arguments = {"-c", "exec \"$0\" \"$@\" >/dev/full", QUORVANE_CLI_PATH,
                                          "--config", config.string()};
    arguments.insert(arguments.end(), words.begin(), words.end());
    const ProcessResult run = run_process("/bin/sh", arguments);
    EXPECT_EQ(run.exit_status, 1) << words.front() << "\n" << run.err;
    // The version text is flushed as it is written, before the run can
    // learn why it failed.
    const std::string line =
        words.front() == "--version"
            ? "Standard output could not be written\n"
            : "Standard output could not be written: No space left on device\n";
    // The message has to be the last thing on standard error, after any connection lines.
    EXPECT_TRUE(run.err.ends_with(line)) << words.front() << "\n" << run.err;
  }
}

TEST(IbkrCliTest, OpenOrdersDecodeAtEveryAcceptedServerVersion) {
  // The layout of TWS messages depends on the server version agreed in the handshake, so the same
  // two orders must give the same two rows at each of these versions.
  for (const int version : {176, 187, 193}) {
    auto tws = gateway_scenario();
    tws["server_version"] = version;
    const auto run = run_cli(tws, "orders");
    ASSERT_TRUE(run.sandbox);
    EXPECT_EQ(run.cli.exit_status, 0) << version << "\n" << run.cli.err;
    EXPECT_NE(run.cli.out.find("AAPL          BUY    LIMIT     10.0     165.00    WORKING\n"
                               "MSFT         SELL   MARKET      5.0       0.00    PENDING\n"),
              std::string::npos)
        << version << "\n"
        << run.cli.out;
  }
}

TEST(IbkrCliTest, AccountChoiceAndLiveAccountGuard) {
  const char* guard_text =
      "Connection failed: live account guard: account U222 is not a paper account "
      "(paperMoney=Some(false)). Set allow_live = true to trade on live accounts.\n";
  // The first two rows differ only in allow_live: the guard refuses U222 even for a command that
  // just lists accounts, and with the setting the asterisk moves to U222. An empty report means
  // that standard output must stay empty.
  const struct {
    const char* account_lines;
    int exit_status;
    const char* accounts_report;
    // Stays null in a row that leaves it out, which marks a run that is expected to succeed.
    const char* failure = nullptr;
  } cases[] = {
      {"id = \"U222\"\n", 1, "", guard_text},
      {"id = \"U222\"\nallow_live = true\n", 0,
       "=== Accounts ===\n  DU111 (DU111) - Paper \n  U222 (U222) - Live  *\n"},
      {"id = \"DU999\"\n", 1, "",
       "Connection failed: config error: account DU999 is not among the accounts the broker "
       "lists: DU111, U222\n"},
  };
  for (const auto& c : cases) {
    const auto run = run_cli(gateway_scenario(), "accounts", c.account_lines);
    ASSERT_TRUE(run.sandbox);
    EXPECT_EQ(run.cli.exit_status, c.exit_status) << c.account_lines << run.cli.err;
    EXPECT_EQ(run.cli.out, c.accounts_report) << c.account_lines;
    if (c.failure != nullptr) {
      EXPECT_NE(run.cli.err.find(c.failure), std::string::npos) << run.cli.err;
    }
  }
}

TEST(IbkrCliTest, ConnectFailuresCarryTheirHints) {
  const std::string refused_hint = " — is TWS/Gateway running and accepting API connections?\n";
  const std::string rejected_hint =
      " — TWS/Gateway may have rejected the connection (duplicate client_id, or handshake "
      "failed). Check that TWS is running and API connections are enabled.\n";
  // A reset and a close during the handshake share one hint. The id in the last row is 7 because
  // that is the client id run_cli configures by default; a configured id that is taken ends the
  // run instead of moving on to the next.
  const struct {
    const char* faults;
    std::string hint;
  } cases[] = {
      {R"({"refuse": true})", refused_hint},
      {R"({"handshake": "reset"})", rejected_hint},
      {R"({"handshake": "close"})", rejected_hint},
      {R"({"client_ids_in_use": [7]})",
       " — client_id 7 is already in use by another API connection; close that connection or "
       "set another client_id.\n"},
  };
  for (const auto& c : cases) {
    auto tws = gateway_scenario();
    tws["faults"] = nlohmann::json::parse(c.faults);
    const auto run = run_cli(tws, "status");
    ASSERT_TRUE(run.sandbox);
    EXPECT_EQ(run.cli.exit_status, 1) << c.faults;
    EXPECT_EQ(run.cli.out, "") << c.faults;
    // Only the start of the message and the closing hint are compared; the reason that stands
    // between them is left unchecked.
    const std::string prefix = fmt::format(
        "Connection failed: config error: Failed to connect to TWS/Gateway at 127.0.0.1:{} "
        "(client_id=7): ",
        run.sandbox->tws_port());
    const auto at = run.cli.err.find(prefix);
    ASSERT_NE(at, std::string::npos) << c.faults << "\n" << run.cli.err;
    EXPECT_TRUE(run.cli.err.ends_with(c.hint)) << c.faults << "\n" << run.cli.err;
  }
}

// The history request asks the gateway nothing, so the probe shows only the
// events of the connector's threads. Shortened and real listening windows.
TEST(IbkrCliTest, ProbeHistoryShowsOnlyTheThreadsOtherEvents) {
  // The second entry has no value for the variable, which the label below reports as "unset". The
  // expected texts are the same for both, including the "10s" in the final message.
  const std::vector<std::vector<EnvChange>> environments = {
      {{"QUORVANE_DXTRADE_DELAY_SCALE", "0.3"}},
      {{"QUORVANE_DXTRADE_DELAY_SCALE", std::nullopt}},
  };
  for (const auto& environment : environments) {
    const auto sandbox = SandboxProcess::start({nlohmann::json{{"tws", gateway_scenario()}}});
    ASSERT_TRUE(sandbox);
    const auto config = sandbox->folder() / "config.toml";
    std::ofstream(config) << fmt::format(
        "[broker]\nbroker_type = \"ibkr\"\nbase_url = \"https://ibkr.example\"\n"
        "gateway_address = \"127.0.0.1:{}\"\nclient_id = 7\n",
        sandbox->tws_port());
    const ProcessResult run =
        run_process(QUORVANE_CLI_PATH, {"--config", config.string(), "probe-history"}, environment);
    // Used only to tell the two environments apart in failure messages.
    const std::string scale = environment.front().value.value_or("unset");
    EXPECT_EQ(run.exit_status, 0) << scale << "\n" << run.err;
    EXPECT_EQ(run.out, "No ORDERS events received within 10s after POST.\n") << scale;

    // The chain numbers are the order ids 7 and 8 of the scenario's open orders.
    const std::string handshake =
        "Orders from WS handshake: 2\n"
        "  [handshake] AAPL WORKING chain=7\n"
        "  [handshake] MSFT PENDING chain=8\n";
    EXPECT_NE(run.err.find(handshake), std::string::npos) << scale << "\n" << run.err;
    const std::string listening = "POST sent, listening for WS response...\n";
    const auto at = run.err.find(listening);
    ASSERT_NE(at, std::string::npos) << scale << "\n" << run.err;
    // Skips the listening line with its newline, so the first line read is the first one printed
    // after it. Whatever came earlier, such as the handshake orders, is not held to the rule in
    // the loop.
    std::istringstream after(run.err.substr(at + listening.size()));
    bool metrics_shown = false;
    for (std::string line; std::getline(after, line);) {
      // Once set, the flag stays true. It is needed because the loop accepts an empty remainder,
      // and the check after it demands that this event came at least once.
      metrics_shown = metrics_shown || line == "[ws] other event: Discriminant(2)";
      EXPECT_TRUE(line.starts_with("[ws] other event: Discriminant(") ||
                  line.starts_with("[ibkr] "))
          << scale << ": " << line;
    }
    EXPECT_TRUE(metrics_shown) << scale << "\n" << run.err;
  }
}

}  // namespace
}  // namespace quorvane::testing
