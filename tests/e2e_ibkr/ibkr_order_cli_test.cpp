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

// Builds a new scenario on each call, so a change made for one test cannot reach another. The
// numbers steer the results: next_valid_id makes the first order sent number 100, AAPL's
// last_price lets a market order fill at 190.00, MSFT has no price and so its orders stay working,
// and BAD is rejected with its reason. DU111 is treated as a paper account and U222 as a live one.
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
  // Calling an empty std::function throws, so the default argument has to be tested first.
  if (change) {
    change(tws);
  }
  return tws;
}

// What is left after one run of the program. It owns the sandbox so that the gateway's request log
// can still be read once the program has exited. The sandbox is null when the gateway did not
// start, so tests assert it before they call requests().
struct GatewayRun {
  std::unique_ptr<SandboxProcess> sandbox;
  ProcessResult cli;
  std::vector<json> journal;

  // The gateway requests of one kind, in order.
  std::vector<json> requests(const std::string& name) const {
    // Asks the sandbox for its log on each call and keeps whole request objects, so callers can
    // index "fields" by position. An entry without a "request" key counts as an empty name and
    // does not match.
    std::vector<json> found;
    for (const json& request : sandbox->request_log()) {
      if (request.value("request", "") == name) {
        found.push_back(request);
      }
    }
    return found;
  }
  // Anchored at the end only: the text must run up to a line break but may start in the middle of
  // a line. It may also span several lines, as the cancel and close lists do.
  bool error_has(const std::string& line) const {
    return cli.err.find(line + "\n") != std::string::npos;
  }
};

// Starts a gateway with the given scenario, runs the program once against it and collects the
// output, the exit status and the journal. Each call has its own gateway, so order ids start again
// at next_valid_id. terminal_input is what a user would type at a prompt; tests that pass --yes
// leave it out.
GatewayRun run(const json& tws, const std::vector<std::string>& command,
               const std::string& account = "DU111",
               const std::optional<std::string>& terminal_input = std::nullopt) {
  GatewayRun run;
  run.sandbox = SandboxProcess::start({json{{"tws", tws}}});
  // Returns with the other members still at their defaults; the caller's ASSERT_TRUE on the
  // sandbox reports the failure.
  if (!run.sandbox) {
    return run;
  }
  const auto config = run.sandbox->folder() / "config.toml";
  // The temporary stream is closed at the end of this statement, so the config is completely
  // written before the program reads it. allow_live is set for both accounts, which leaves the
  // typed confirmation as the thing under test for U222.
  std::ofstream(config) << fmt::format(
      "[broker]\nbroker_type = \"ibkr\"\nbase_url = \"https://ibkr.example\"\n"
      "gateway_address = \"127.0.0.1:{}\"\n\n[account]\nid = \"{}\"\nallow_live = true\n",
      run.sandbox->tws_port(), account);
  // The program writes its journal below this folder and journal_lines reads it from the same
  // place, so a run does not touch the user's own journal.
  const auto state_home = run.sandbox->folder() / "state";
  std::vector<std::string> arguments = {"--config", config.string()};
  arguments.insert(arguments.end(), command.begin(), command.end());
  run.cli = run_process(QUORVANE_CLI_PATH, arguments, {{"XDG_STATE_HOME", state_home.string()}},
                        std::chrono::seconds(60), terminal_input);
  // Read after the program has ended, so the line with the final outcome is already there.
  run.journal = journal_lines(state_home);
  return run;
}

TEST(IbkrOrderCliTest, EachAcknowledgementPrintsItsLineAndExitStatus) {
  // "line" is the complete text output and "outcome" the word expected both in the JSON document
  // and in the last journal line, so the three reports of one order cannot drift apart.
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
         // The nested braces make a JSON object with one key. The gateway then leaves the order
         // unanswered, and --wait 1 in the command keeps that wait to one second.
         tws["faults"] = {{"silent_orders", true}};
       }),
       {"buy", "AAPL", "1", "--yes", "--wait", "1"},
       "Order 100 sent; no acknowledgement within 1 s. It may be working: check "
       "`quorvane-cli orders`.",
       3,
       "unknown"},
  };
  for (const auto& c : cases) {
    // The text and JSON runs each get a new gateway, so the order is number 100 in both and the
    // exit status must be the same.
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
        // With exceptions off, unreadable output gives a discarded value; the is_object check then
        // fails and prints the raw text instead of ending in a parse exception.
        const json document = json::parse(result.cli.out, nullptr, false);
        ASSERT_TRUE(document.is_object()) << result.cli.out;
        EXPECT_EQ(document.at("outcome"), c.outcome);
        EXPECT_EQ(document.at("order_id"), "100");
      } else {
        EXPECT_EQ(result.cli.out, c.line + "\n");
      }
      // One request even when the order is rejected or never acknowledged: an order whose fate is
      // unknown must not be sent again, as that could buy twice.
      EXPECT_EQ(result.requests("place_order").size(), 1u);
      // "sending" comes first and the outcome second. In the silent case the pair ends in
      // "unknown", so the journal still shows that an order went out.
      EXPECT_EQ(journal_outcomes(result.journal), (std::vector<std::string>{"sending", c.outcome}));
    }
  }
}

TEST(IbkrOrderCliTest, PreviewShowsTheWhatIfFiguresAndUnknownOnes) {
  // The scenario's what_if block has initial margin figures (14,500.00 + 431.25 = 14,931.25), a
  // commission and a minimum. The figures it lacks must print as "unknown", not as zero.
  const auto result = run(gateway(), {"buy", "AAPL", "10", "--preview"});
  ASSERT_TRUE(result.sandbox);
  EXPECT_EQ(result.cli.exit_status, 0) << result.cli.err;
  EXPECT_EQ(result.cli.out,
            "Initial margin: before 14,500.00 change 431.25 after 14,931.25\n"
            "Maintenance margin: before unknown change unknown after unknown\n"
            "Equity with loan: before unknown change unknown after unknown\n"
            "Commission: 1.00 USD (min 1.00, max unknown)\n");
  // The order summary goes to standard error, so standard output holds nothing but the figures.
  EXPECT_TRUE(result.error_has("Buy 10 AAPL at market, DAY, account DU111 (Paper)"));
  // A preview leaves a single line and no "sending", which keeps it apart from an order that was
  // really sent.
  EXPECT_EQ(journal_outcomes(result.journal), std::vector<std::string>{"previewed"});
}

TEST(IbkrOrderCliTest, LiveAccountSendsOnlyWhenTheSymbolIsTyped) {
  // A plain "y" and the incomplete "MSF" are both turned down, while "msft" passes, so the whole
  // symbol is needed but its case is not.
  const struct {
    const char* typed;
    bool sent;
  } cases[] = {{"y\n", false}, {"MSF\n", false}, {"msft\n", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto result = run(gateway(), {"sell", "MSFT", "1", "--limit", "500"}, "U222", c.typed);
    ASSERT_TRUE(result.sandbox);
    // The prompt ends without a line break because the answer is typed after it, so error_has()
    // would not match it.
    EXPECT_TRUE(result.cli.err.find("Sell 1 MSFT limit 500.00, DAY, account U222 (Live)\n"
                                    "Live account U222: type the symbol MSFT to send: ") !=
                std::string::npos)
        << result.cli.err;
    // A wrong answer must stop the order before anything reaches the gateway, and it ends with
    // status 1.
    EXPECT_EQ(result.requests("place_order").size(), c.sent ? 1u : 0u);
    EXPECT_EQ(result.cli.exit_status, c.sent ? 0 : 1) << result.cli.err;
  }
}

TEST(IbkrOrderCliTest, CloseSendsAMarketOrderForTheOtherSide) {
  // The position is -20, so closing it means buying 20. The symbol is typed in lower case and
  // still finds MSFT.
  const auto result = run(gateway(), {"close", "msft", "--yes"});
  ASSERT_TRUE(result.sandbox);
  EXPECT_EQ(result.cli.exit_status, 0) << result.cli.err;
  EXPECT_TRUE(result.error_has("Buy 20 MSFT at market, DAY, account DU111 (Paper)"))
      << result.cli.err;
  // MSFT has no last_price in this scenario, so even a market order is acknowledged but does not
  // fill.
  EXPECT_EQ(result.cli.out, "Order 100 WORKING\n");
  ASSERT_EQ(result.requests("place_order").size(), 1u);
  // The "sending" line and the outcome line; back() is the outcome, which carries the same
  // parameters a plain buy would need.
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
    // Order 55 is not in the scenario, yet its cancel is sent too: the refusal is the gateway's
    // answer, not a check made by the program beforehand.
    EXPECT_EQ(result.requests("cancel_order").size(), 1u);
    EXPECT_EQ(journal_outcomes(result.journal), c.outcomes);
  }
}

// The order type and prices each option combination sends, and the summary
// line that names them.
TEST(IbkrOrderCliTest, StopStopLimitAndTrailingStopOrdersAsTwsReadsThem) {
  const struct {
    // The three values are the order type, the limit price and the auxiliary price. A stop or a
    // trailing amount travels in the last one, so "stop 195 limit 195.5" becomes "195.5" then
    // "195". For a trailing percentage both price fields stay empty, and the first stop of 186
    // shows in the summary alone here.
    std::vector<std::string> command;
    std::string summary;
    std::vector<std::string> type_limit_aux;  // placeOrder fields 18 to 20
  } cases[] = {
      {{"sell", "AAPL", "10", "--stop", "185"},
       "Sell 10 AAPL stop 185.00, DAY, account DU111 (Paper)",
       {"STP", "", "185"}},
      {{"buy", "AAPL", "10", "--stop", "195", "--limit", "195.5", "--tif", "GTC"},
       "Buy 10 AAPL stop 195.00 limit 195.50, GTC, account DU111 (Paper)",
       {"STP LMT", "195.5", "195"}},
      {{"sell", "AAPL", "10", "--trail", "2.5"},
       "Sell 10 AAPL trailing stop 2.50 behind the market, DAY, account DU111 (Paper)",
       {"TRAIL", "", "2.5"}},
      {{"sell", "AAPL", "10", "--trail-percent", "1.5", "--stop", "186"},
       "Sell 10 AAPL trailing stop 1.5% behind the market, first stop 186.00, DAY, account DU111 "
       "(Paper)",
       {"TRAIL", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.summary);
    std::vector<std::string> command = c.command;
    command.push_back("--yes");
    const auto result = run(gateway(), command);
    ASSERT_TRUE(result.sandbox);
    EXPECT_EQ(result.cli.exit_status, 0) << result.cli.err;
    EXPECT_TRUE(result.error_has(c.summary)) << result.cli.err;
    // None of the stops is reached with AAPL at 190: the sell stops at 185 and 186 lie below the
    // price and the buy stop at 195 above it. All four orders therefore rest as working.
    EXPECT_EQ(result.cli.out, "Order 100 WORKING\n");
    const auto placed = result.requests("place_order");
    ASSERT_EQ(placed.size(), 1u);
    const json& fields = placed[0].at("fields");
    // The fields are JSON strings, so prices are compared as sent: "185" here, although the
    // summary prints 185.00.
    EXPECT_EQ((std::vector<std::string>{fields[18], fields[19], fields[20]}), c.type_limit_aux);
    EXPECT_EQ(journal_outcomes(result.journal), (std::vector<std::string>{"sending", "working"}));
  }
}

// The entry fills at 190; the market then rises to 196, the take-profit
// fills and TWS's OCA group cancels the stop-loss.
TEST(IbkrOrderCliTest, BracketPlacesTheEntryWithBothExitsAttached) {
  // A price of 196 is past the take-profit at 195 and far from the stop-loss at 185, so it is the
  // profit side that fills.
  const json tws = gateway([](json& tws) { tws["contracts"][0]["price_path"] = {196.0}; });
  const auto result =
      run(tws, {"buy", "AAPL", "10", "--take-profit", "195", "--stop-loss", "185", "--yes"});
  ASSERT_TRUE(result.sandbox);
  EXPECT_EQ(result.cli.exit_status, 0) << result.cli.err;
  EXPECT_TRUE(result.error_has(
      "Buy 10 AAPL at market, take-profit 195.00, stop-loss 185.00, DAY, account DU111 (Paper)"))
      << result.cli.err;
  // The ids follow on from next_valid_id: 100 for the entry, then 101 and 102 for the exits.
  EXPECT_EQ(result.cli.out, "Order 100 FILLED 10 @ 190.00; exit orders 101, 102\n");
  // Three orders reach the gateway, but the journal treats the bracket as one action with a
  // "sending" line and an outcome line.
  ASSERT_EQ(result.requests("place_order").size(), 3u);
  ASSERT_EQ(result.journal.size(), 2u);
  EXPECT_EQ(result.journal.back().at("parameters").at("take_profit"), 195.0);
  EXPECT_EQ(result.journal.back().at("parameters").at("stop_loss"), 185.0);
}

TEST(IbkrOrderCliTest, ModifyShowsOldAndNewAndTheChangedOrder) {
  // Order 9 is already filled and serves the second half of the test, where a change must be
  // refused.
  const json tws = gateway([](json& tws) {
    tws["open_orders"].push_back(json::parse(R"json(
      {"order_id": 9, "account": "DU111", "con_id": 265598, "symbol": "AAPL", "action": "SELL",
       "quantity": 5, "order_type": "LMT", "limit_price": 200.0, "status": "Filled",
       "filled": 5})json"));
  });
  const auto changed = run(tws, {"modify", "7", "--quantity", "12", "--limit", "166", "--yes"});
  ASSERT_TRUE(changed.sandbox);
  EXPECT_EQ(changed.cli.exit_status, 0) << changed.cli.err;
  EXPECT_TRUE(
      changed.error_has("Modify order 7 (BUY 10 AAPL LIMIT 165.00): quantity 10 → 12, "
                        "limit 165.00 → 166.00, account DU111 (Paper)"))
      << changed.cli.err;
  EXPECT_EQ(changed.cli.out, "Order 7 WORKING: BUY 12 AAPL LIMIT 166.00\n");
  // A change goes out as another place_order under the existing id, here 7 in field 1. A new id
  // would leave the old order working beside the new one.
  ASSERT_EQ(changed.requests("place_order").size(), 1u);
  EXPECT_EQ(changed.requests("place_order")[0].at("fields")[1], "7");
  EXPECT_EQ(journal_outcomes(changed.journal), (std::vector<std::string>{"sending", "modified"}));
  // The whole object is compared, so the journal holds the id and the two new values and nothing
  // else; the old values appear in the summary line alone.
  EXPECT_EQ(changed.journal.back().at("parameters"),
            json({{"order_id", "7"}, {"quantity", 12.0}, {"limit_price", 166.0}}));

  const auto filled = run(tws, {"modify", "9", "--limit", "201", "--yes"});
  ASSERT_TRUE(filled.sandbox);
  EXPECT_EQ(filled.cli.exit_status, 1) << filled.cli.err;
  EXPECT_TRUE(
      filled.error_has("Order 9 not changed: config error: Order 9 is FILLED: nothing to change"))
      << filled.cli.err;
  // The filled order is refused before a request is made, yet the journal still has its "sending"
  // line followed by "refused".
  EXPECT_TRUE(filled.requests("place_order").empty());
  EXPECT_EQ(journal_outcomes(filled.journal), (std::vector<std::string>{"sending", "refused"}));
}

// Adds two sell orders to a copy of the scenario: 11 in MSFT, which can be cancelled, and 12 in
// AAPL, which the gateway refuses to cancel. With order 7 that makes three working orders.
json working_orders(json tws) {
  for (const auto& [id, symbol, refusal] :
       {std::tuple{11, "MSFT", ""}, std::tuple{12, "AAPL", "Order is locked by the desk"}}) {
    json order = {{"order_id", id},       {"account", "DU111"},   {"symbol", symbol},
                  {"action", "SELL"},     {"quantity", 1},        {"order_type", "LMT"},
                  {"limit_price", 500.0}, {"status", "Submitted"}};
    // The key is added just for the order that has a refusal text, so order 11 stays free to be
    // cancelled.
    if (*refusal != '\0') {
      order["cancel_refusal"] = refusal;
    }
    tws["open_orders"].push_back(order);
  }
  return tws;
}

TEST(IbkrOrderCliTest, CancelAllListsConfirmsOnceAndPrintsEachOutcome) {
  const auto result = run(working_orders(gateway()), {"cancel", "--all", "--yes"});
  ASSERT_TRUE(result.sandbox);
  // Two cancels confirmed and one refused still give status 1: a single refusal decides the exit
  // status of the whole command.
  EXPECT_EQ(result.cli.exit_status, 1) << result.cli.err;
  EXPECT_TRUE(
      result.error_has("Cancel 3 working orders, account DU111 (Paper):\n"
                       "  7  BUY 10 AAPL LIMIT 165.00\n"
                       "  11  SELL 1 MSFT LIMIT 500.00\n"
                       "  12  SELL 1 AAPL LIMIT 500.00"))
      << result.cli.err;
  EXPECT_EQ(result.cli.out,
            "Order 7 cancelled (confirmed)\n"
            "Order 11 cancelled (confirmed)\n"
            "Order 12 not cancelled: config error: Failed to cancel order: Order is locked by the "
            "desk\n");
  EXPECT_EQ(result.requests("cancel_order").size(), 3u);
  // The lines come in pairs, so the outcome of one cancel is journalled before the next one is
  // marked as sending.
  EXPECT_EQ(journal_outcomes(result.journal),
            (std::vector<std::string>{"sending", "cancelled", "sending", "cancelled", "sending",
                                      "refused"}));

  // The filter leaves order 11 alone in the list. The locked order 12 is in AAPL and is not tried,
  // which is why this run ends with status 0 where the one above ends with 1.
  const auto one_symbol =
      run(working_orders(gateway()), {"cancel", "--all", "--symbol", "msft", "--yes", "--json"});
  ASSERT_TRUE(one_symbol.sandbox);
  EXPECT_EQ(one_symbol.cli.exit_status, 0) << one_symbol.cli.err;
  const json document = json::parse(one_symbol.cli.out, nullptr, false);
  ASSERT_TRUE(document.is_object()) << one_symbol.cli.out;
  EXPECT_EQ(document.at("outcome"), "done");
  ASSERT_EQ(document.at("results").size(), 1u);
  EXPECT_EQ(document.at("results")[0].at("id"), "11");
  EXPECT_EQ(one_symbol.requests("cancel_order").size(), 1u);
}

TEST(IbkrOrderCliTest, CancelAllOnALiveAccountAsksForTheAccountIdOnce) {
  // Cancelling everything has no single symbol to type, so the account id is asked for instead. A
  // plain "y" sends nothing.
  for (const auto& [typed, sent] : {std::pair{"y\n", false}, std::pair{"U222\n", true}}) {
    SCOPED_TRACE(typed);
    // The scenario's order belongs to DU111; it is moved to U222, the account this run uses, so
    // that there is an order to cancel.
    const auto result = run(gateway([](json& tws) { tws["open_orders"][0]["account"] = "U222"; }),
                            {"cancel", "--all"}, "U222", typed);
    ASSERT_TRUE(result.sandbox);
    EXPECT_TRUE(result.cli.err.find("Live account U222: type the account id U222 to send: ") !=
                std::string::npos)
        << result.cli.err;
    EXPECT_EQ(result.requests("cancel_order").size(), sent ? 1u : 0u);
    EXPECT_EQ(result.cli.exit_status, sent ? 0 : 1) << result.cli.err;
  }
}

// A long and a short closed by market orders for the other side, after the
// working order in the long's symbol is cancelled; the order in a symbol
// without a position stays.
TEST(IbkrOrderCliTest, CloseAllCancelsTheSymbolsWorkingOrdersThenClosesEachPosition) {
  const json tws = gateway([](json& tws) {
    // MSFT needs a price here, or the order that buys the 20 shares back would stay working and
    // the position would not be reported closed.
    tws["contracts"][1]["last_price"] = 400.0;
    tws["open_orders"].push_back(json::parse(R"json(
      {"order_id": 13, "account": "DU111", "symbol": "IBM", "action": "BUY", "quantity": 1,
       "order_type": "LMT", "limit_price": 100.0, "status": "Submitted"})json"));
  });
  const auto result = run(tws, {"close", "--all", "--yes"});
  ASSERT_TRUE(result.sandbox);
  EXPECT_EQ(result.cli.exit_status, 0) << result.cli.err;
  EXPECT_TRUE(
      result.error_has("Close 2 positions, account DU111 (Paper):\n"
                       "  AAPL long 100 (sell at market)\n"
                       "  MSFT short 20 (buy at market)\n"
                       "First cancel 1 working order, account DU111 (Paper):\n"
                       "  7  BUY 10 AAPL LIMIT 165.00"))
      << result.cli.err;
  EXPECT_EQ(result.cli.out,
            "Order 7 cancelled (confirmed)\n"
            "Position AAPL long 100 closed (order 100 filled)\n"
            "Position MSFT short 20 closed (order 101 filled)\n");
  const auto placed = result.requests("place_order");
  ASSERT_EQ(placed.size(), 2u);
  // Fields 16 and 17 are the side and the quantity. The quantity is sent without a sign: the
  // position of -20 becomes "BUY" and "20".
  EXPECT_EQ((std::vector<std::string>{placed[0].at("fields")[16], placed[0].at("fields")[17]}),
            (std::vector<std::string>{"SELL", "100"}));
  EXPECT_EQ((std::vector<std::string>{placed[1].at("fields")[16], placed[1].at("fields")[17]}),
            (std::vector<std::string>{"BUY", "20"}));
  // The one cancel is for order 7 in AAPL. The IBM order 13 has no position behind it and is left
  // working.
  EXPECT_EQ(result.requests("cancel_order").size(), 1u);
  // After the cancel has its outcome, both closes are marked as sending before either is
  // journalled as closed, so unlike cancels they do not go strictly one after the other.
  EXPECT_EQ(
      journal_outcomes(result.journal),
      (std::vector<std::string>{"sending", "cancelled", "sending", "sending", "closed", "closed"}));
}

// TWS's stop price (auxPrice) in the Stop column; no creation time from TWS,
// and no fill figures before an order's status arrives.
TEST(IbkrOrderCliTest, OrdersLongShowsTheStopPriceTwsHolds) {
  const json tws = gateway([](json& tws) {
    tws["open_orders"].push_back(json::parse(R"json(
      {"order_id": 14, "account": "DU111", "symbol": "AAPL", "action": "SELL", "quantity": 10,
       "order_type": "STP", "aux_price": 180.5, "tif": "GTC", "status": "Submitted"})json"));
  });
  const auto result = run(tws, {"orders", "--long"});
  ASSERT_TRUE(result.sandbox);
  EXPECT_EQ(result.cli.exit_status, 0) << result.cli.err;
  // The rule is 92 dashes, the width of the header line. A dash in a cell means there is no such
  // value: order 7 has no stop price and order 14 no limit price.
  EXPECT_EQ(result.cli.out,
            "Order ID  Chain ID  Symbol  Side  Type   Qty   Filled  Limit   Stop    TIF  Status   "
            "Created\n" +
                std::string(92, '-') +
                "\n"
                "7         7         AAPL    BUY   LIMIT  10.0  -       165.00  -       DAY  "
                "WORKING  -\n"
                "14        14        AAPL    SELL  STOP   10.0  -       -       180.50  GTC  "
                "WORKING  -\n");
}

// TWS cancels a bracket's exits with their entry and then refuses their own
// cancels; the stream shows them cancelled, which is what was asked.
TEST(IbkrOrderCliTest, CancelAllOfABracketCountsTheExitsTwsCancelledWithTheEntry) {
  const json tws = gateway([](json& tws) {
    // Replaces the whole list, so order 7 is gone. Orders 21 and 22 name 20 as their parent, which
    // ties them to the entry as its exits.
    tws["open_orders"] = json::parse(R"json([
      {"order_id": 20, "account": "DU111", "symbol": "AAPL", "action": "BUY", "quantity": 10,
       "order_type": "LMT", "limit_price": 150.0, "status": "Submitted"},
      {"order_id": 21, "account": "DU111", "symbol": "AAPL", "action": "SELL", "quantity": 10,
       "order_type": "LMT", "limit_price": 200.0, "status": "PreSubmitted", "parent_id": 20},
      {"order_id": 22, "account": "DU111", "symbol": "AAPL", "action": "SELL", "quantity": 10,
       "order_type": "STP", "aux_price": 140.0, "status": "PreSubmitted", "parent_id": 20}
    ])json");
  });
  const auto result = run(tws, {"cancel", "--all", "--yes"});
  ASSERT_TRUE(result.sandbox);
  EXPECT_EQ(result.cli.exit_status, 0) << result.cli.err;
  EXPECT_EQ(result.cli.out,
            "Order 20 cancelled (confirmed)\n"
            "Order 21 cancelled (confirmed)\n"
            "Order 22 cancelled (confirmed)\n");
  // A cancel is still requested for both exits, so the confirmed lines for 21 and 22 are reached
  // in spite of the refusals that come back.
  EXPECT_EQ(result.requests("cancel_order").size(), 3u);
}

// An order that may still work could open the position again after its
// close, so a symbol whose cancel was refused is not closed.
TEST(IbkrOrderCliTest, CloseAllLeavesAPositionWhoseWorkingOrderWasNotCancelled) {
  const json tws = gateway([](json& tws) {
    tws["contracts"][1]["last_price"] = 400.0;
    tws["open_orders"][0]["cancel_refusal"] = "Order is locked by the desk";
  });
  const auto result = run(tws, {"close", "--all", "--yes"});
  ASSERT_TRUE(result.sandbox);
  EXPECT_EQ(result.cli.exit_status, 1) << result.cli.err;
  // The refusal holds back AAPL alone. MSFT is closed with order 100, the first free id, which
  // shows that no order was made up for AAPL.
  EXPECT_EQ(result.cli.out,
            "Order 7 not cancelled: config error: Failed to cancel order: Order is locked by the "
            "desk\n"
            "Position AAPL long 100 not closed: not sent: the working orders in AAPL were not all "
            "confirmed cancelled\n"
            "Position MSFT short 20 closed (order 100 filled)\n");
  const auto placed = result.requests("place_order");
  ASSERT_EQ(placed.size(), 1u);
  // Field 3 is the symbol, so the one order sent is the one for MSFT.
  EXPECT_EQ(placed[0].at("fields")[3], "MSFT");
  // The counts cover cancels and closes together: the MSFT close is the one confirmed, and the
  // refused cancel of order 7 and the AAPL close that was not sent make two refused.
  EXPECT_TRUE(result.error_has("1 confirmed, 2 refused, 0 not confirmed")) << result.cli.err;
}

}  // namespace
}  // namespace quorvane::testing
