// buy, sell, cancel and close as processes against the sandbox's TWS API
// gateway: what reaches the gateway, what the program prints and journals,
// and its exit status.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

#include "journal_file.hpp"
#include "process_runner.hpp"
#include "sandbox_process.hpp"

namespace quorvane::testing {
namespace {

using json = nlohmann::json;

json gateway(const std::function<void(json&)>& change = {}) {
  json tws = json::parse(R"json({
    "next_valid_id": 100,
    "accounts": ["DU111", "U222"],
    "positions": [
      {"account": "DU111", "con_id": 265598, "symbol": "AAPL", "position": 100, "average_cost": 172.5},
      {"account": "DU111", "con_id": 272093, "symbol": "MSFT", "position": -20, "average_cost": 410.25}
    ],
    "open_orders": [
      {"order_id": 7, "account": "DU111", "con_id": 265598, "symbol": "AAPL", "action": "BUY",
       "quantity": 10, "order_type": "LMT", "limit_price": 165.0, "tif": "DAY", "status": "Submitted"}
    ],
    "contracts": [
      {"con_id": 265598, "symbol": "AAPL", "last_price": 190.0},
      {"con_id": 272093, "symbol": "MSFT"},
      {"con_id": 4242, "symbol": "BAD", "reject_reason": "Insufficient margin"}
    ],
    "what_if": {"init_margin_before": "14500.00", "init_margin_change": "431.25",
                "init_margin_after": "14931.25", "commission": 1.0, "commission_currency": "USD",
                "min_commission": 1.0}
  })json");
  if (change) {
    change(tws);
  }
  return tws;
}

struct GatewayRun {
  std::unique_ptr<SandboxProcess> sandbox;
  ProcessResult cli;
  std::vector<json> journal;

  // The gateway requests of one kind, in order.
  std::vector<json> requests(const std::string& name) const {
    std::vector<json> found;
    for (const json& request : sandbox->request_log()) {
      if (request.value("request", "") == name) {
        found.push_back(request);
      }
    }
    return found;
  }
  bool error_has(const std::string& line) const {
    return cli.err.find(line + "\n") != std::string::npos;
  }
};

GatewayRun run(const json& tws, const std::vector<std::string>& command,
               const std::string& account = "DU111",
               const std::optional<std::string>& terminal_input = std::nullopt) {
  GatewayRun run;
  run.sandbox = SandboxProcess::start({json{{"tws", tws}}});
  if (!run.sandbox) {
    return run;
  }
  const auto config = run.sandbox->folder() / "config.toml";
  std::ofstream(config) << fmt::format(
      "[broker]\nbroker_type = \"ibkr\"\nbase_url = \"https://ibkr.example\"\n"
      "gateway_address = \"127.0.0.1:{}\"\n\n[account]\nid = \"{}\"\nallow_live = true\n",
      run.sandbox->tws_port(), account);
  const auto state_home = run.sandbox->folder() / "state";
  std::vector<std::string> arguments = {"--config", config.string()};
  arguments.insert(arguments.end(), command.begin(), command.end());
  run.cli = run_process(QUORVANE_CLI_PATH, arguments, {{"XDG_STATE_HOME", state_home.string()}},
                        std::chrono::seconds(60), terminal_input);
  run.journal = journal_lines(state_home);
  return run;
}

TEST(IbkrOrderCliTest, EachAcknowledgementPrintsItsLineAndExitStatus) {
  const struct {
    const char* name;
    json tws;
    std::vector<std::string> command;
    std::string line;
    int exit_status;
    const char* outcome;
  } cases[] = {
      // TWS's first word on an order is PreSubmitted; Submitted follows.
      {"working",
       gateway(),
       {"buy", "MSFT", "5", "--limit", "400", "--yes"},
       "Order 100 WORKING",
       0,
       "working"},
      // A marketable order fills a moment after it is acknowledged.
      {"filled",
       gateway(),
       {"buy", "AAPL", "5", "--yes"},
       "Order 100 FILLED 5 @ 190.00",
       0,
       "filled"},
      // At most 3 shares fill; the rest keeps working.
      {"partly filled",
       gateway([](json& tws) { tws["contracts"][0]["fill_quantity"] = 3; }),
       {"buy", "AAPL", "10", "--yes"},
       "Order 100 WORKING, filled 3 of 10 @ 190.00",
       0,
       "working"},
      {"rejected with its reason",
       gateway(),
       {"buy", "BAD", "1", "--yes"},
       "Order 100 REJECTED: Order rejected - reason:Insufficient margin",
       1,
       "rejected"},
      {"silent",
       gateway([](json& tws) {
         tws["faults"] = {{"silent_orders", true}};
       }),
       {"buy", "AAPL", "1", "--yes", "--wait", "1"},
       "Order 100 sent; no acknowledgement within 1 s. It may be working: check "
       "`quorvane-cli orders`.",
       3,
       "unknown"},
  };
  for (const auto& c : cases) {
    for (const bool as_json : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (as_json ? " --json" : ""));
      std::vector<std::string> command = c.command;
      if (as_json) {
        command.push_back("--json");
      }
      const auto result = run(c.tws, command);
      ASSERT_TRUE(result.sandbox);
      EXPECT_EQ(result.cli.exit_status, c.exit_status) << result.cli.err;
      if (as_json) {
        const json document = json::parse(result.cli.out, nullptr, false);
        ASSERT_TRUE(document.is_object()) << result.cli.out;
        EXPECT_EQ(document.at("outcome"), c.outcome);
        EXPECT_EQ(document.at("order_id"), "100");
      } else {
        EXPECT_EQ(result.cli.out, c.line + "\n");
      }
      EXPECT_EQ(result.requests("place_order").size(), 1u);
      EXPECT_EQ(journal_outcomes(result.journal), (std::vector<std::string>{"sending", c.outcome}));
    }
  }
}

TEST(IbkrOrderCliTest, PreviewShowsTheWhatIfFiguresAndUnknownOnes) {
  const auto result = run(gateway(), {"buy", "AAPL", "10", "--preview"});
  ASSERT_TRUE(result.sandbox);
  EXPECT_EQ(result.cli.exit_status, 0) << result.cli.err;
  EXPECT_EQ(result.cli.out,
            "Initial margin: before 14,500.00 change 431.25 after 14,931.25\n"
            "Maintenance margin: before unknown change unknown after unknown\n"
            "Equity with loan: before unknown change unknown after unknown\n"
            "Commission: 1.00 USD (min 1.00, max unknown)\n");
  EXPECT_TRUE(result.error_has("Buy 10 AAPL at market, DAY, account DU111 (Paper)"));
  EXPECT_EQ(journal_outcomes(result.journal), std::vector<std::string>{"previewed"});
}

TEST(IbkrOrderCliTest, LiveAccountSendsOnlyWhenTheSymbolIsTyped) {
  const struct {
    const char* typed;
    bool sent;
  } cases[] = {{"y\n", false}, {"MSF\n", false}, {"msft\n", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto result = run(gateway(), {"sell", "MSFT", "1", "--limit", "500"}, "U222", c.typed);
    ASSERT_TRUE(result.sandbox);
    EXPECT_TRUE(result.cli.err.find("Sell 1 MSFT limit 500.00, DAY, account U222 (Live)\n"
                                    "Live account U222: type the symbol MSFT to send: ") !=
                std::string::npos)
        << result.cli.err;
    EXPECT_EQ(result.requests("place_order").size(), c.sent ? 1u : 0u);
    EXPECT_EQ(result.cli.exit_status, c.sent ? 0 : 1) << result.cli.err;
  }
}

TEST(IbkrOrderCliTest, CloseSendsAMarketOrderForTheOtherSide) {
  const auto result = run(gateway(), {"close", "msft", "--yes"});
  ASSERT_TRUE(result.sandbox);
  EXPECT_EQ(result.cli.exit_status, 0) << result.cli.err;
  EXPECT_TRUE(result.error_has("Buy 20 MSFT at market, DAY, account DU111 (Paper)"))
      << result.cli.err;
  EXPECT_EQ(result.cli.out, "Order 100 WORKING\n");
  ASSERT_EQ(result.requests("place_order").size(), 1u);
  ASSERT_EQ(result.journal.size(), 2u);
  EXPECT_EQ(result.journal.back().at("action"), "close");
  EXPECT_EQ(result.journal.back().at("parameters").at("side"), "BUY");
  EXPECT_EQ(result.journal.back().at("parameters").at("quantity"), 20.0);
}

// TWS's cancel answer reads the same whether it confirmed or went silent, so
// a cancel it took ends with the outcome unknown.
TEST(IbkrOrderCliTest, CancelSaysWhetherTwsConfirmed) {
  const struct {
    const char* order_id;
    std::string out;
    std::string err_line;
    int exit_status;
    std::vector<std::string> outcomes;
  } cases[] = {
      {"7",
       "Order 7 cancelled (confirmed)\n",
       "Cancel order 7 (BUY 10 AAPL LIMIT 165.00), account DU111 (Paper)",
       0,
       {"sending", "cancelled"}},
      {"55",
       "",
       "Order 55 not cancelled: config error: Failed to cancel order: OrderId 55 that needs to "
       "be cancelled is not found.",
       1,
       {"sending", "refused"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order_id);
    const auto result = run(gateway(), {"cancel", c.order_id, "--yes"});
    ASSERT_TRUE(result.sandbox);
    EXPECT_EQ(result.cli.exit_status, c.exit_status) << result.cli.err;
    EXPECT_EQ(result.cli.out, c.out);
    EXPECT_TRUE(result.error_has(c.err_line)) << result.cli.err;
    EXPECT_EQ(result.requests("cancel_order").size(), 1u);
    EXPECT_EQ(journal_outcomes(result.journal), c.outcomes);
  }
}

}  // namespace
}  // namespace quorvane::testing
