// buy, sell, cancel and close as processes against the sandbox platform: what
// they send, print, exit with and journal; the confirmation on a terminal and
// without one; a run killed while it waits.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "cli_run.hpp"
#include "dxtrade/scenario.hpp"
#include "journal_file.hpp"
#include "sandbox_process.hpp"

namespace quorvane::testing {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// Configuration text for the two accounts used below. The live one needs allow_live besides its
// id, and gets the stricter question tested in TerminalAnswerDecidesWhetherTheOrderIsSent.
constexpr const char* kPaperAccount = "id = \"DXP-1001\"";
constexpr const char* kLiveAccount = "id = \"DXL-2001\"\nallow_live = true";

// The default platform, changed by `change`.
json platform(const std::function<void(json&)>& change = {}) {
  // A fresh copy for each call, so a change made for one test never shows in another.
  json dxtrade = sandbox::dxtrade::default_scenario();
  // Calling an empty std::function throws, and the default argument is an empty one.
  if (change) {
    change(dxtrade);
  }
  return json{{"dxtrade", dxtrade}};
}

// Sets what the platform does once a trading request has come in. With "push" the order is
// reported as working, with "fill" as filled; with "nothing" no confirmation follows and the
// program runs into its wait limit.
json platform_after_trading(const char* follow_up) {
  return platform([&](json& dxtrade) { dxtrade["after_trading_reply"] = follow_up; });
}

// The result of one run. It owns the sandbox, so the request log and the folder can still be read
// after the program has ended. The sandbox is null when it could not be started, and the methods
// dereference it: tests assert on it before anything else.
struct OrderRun {
  std::unique_ptr<SandboxProcess> sandbox;
  ProcessResult cli;
  std::vector<json> journal;

  // The same folder is handed to the program as XDG_STATE_HOME, so the journal of a run lands in
  // its own sandbox and not in the user's home.
  std::filesystem::path state_home() const { return sandbox->folder() / "state"; }

  std::vector<json> requests_to(const std::string& path) const {
    // The qualification is needed: inside the struct the plain name finds this member and hides
    // the free function.
    return testing::requests_to(sandbox->request_log(), path);
  }
  // The text must be followed by a line end but may begin anywhere in a line, and may itself span
  // several lines. An empty text matches as soon as anything with a line end was written.
  bool error_has(const std::string& line) const {
    return cli.err.find(line + "\n") != std::string::npos;
  }
};

// What differs between runs. The defaults give the paper account, no terminal on standard input,
// no signal, and a limit of a minute after which the run is killed.
struct RunSettings {
  std::string account = kPaperAccount;
  std::optional<std::string> terminal_input;
  std::chrono::milliseconds limit{60000};
  // Sent to the program once the journal has its "sending" line: while
  // the request is out or during the wait.
  std::optional<int> signal_after_sending;
};

// Starts a new sandbox, runs the program once against it and reads the journal after the program
// has ended, so the journal is in its final state. As each call has a new platform, the first
// order is number 700001 every time.
OrderRun run(const json& scenario, const std::string& command,
             const std::vector<std::string>& arguments, const RunSettings& settings = {}) {
  OrderRun run;
  run.sandbox = SandboxProcess::start(scenario);
  if (!run.sandbox) {
    // Returns with an empty result; the caller's ASSERT_TRUE on the sandbox then ends the test.
    return run;
  }
  CliOptions options;
  options.command = command;
  options.arguments = arguments;
  options.environment = {{"XDG_STATE_HOME", run.state_home().string()}};
  options.terminal_input = settings.terminal_input;
  options.limit = settings.limit;
  if (settings.signal_after_sending) {
    // The journal file is watched for the "sending" line, not the program's output. That line
    // marks the moment from which an order may be on its way, which is when an interrupt matters.
    options.signal_when = SignalWhen{"\"outcome\":\"sending\"", *settings.signal_after_sending, "",
                                     journal_path(run.state_home())};
  }
  run.cli = run_cli(run.sandbox->base_url(), settings.account, options);
  run.journal = journal_lines(run.state_home());
  return run;
}

// Ties each acknowledgement to its exit status: 0 for working or filled, 1 for rejected, 3 when
// nothing came back and the order may still be live. The message for 3 sends the user to the order
// list, because repeating the command could place a second order.
TEST(OrderCliTest, EachAcknowledgementPrintsItsLineAndExitStatus) {
  const struct {
    const char* name;
    const char* follow_up;
    std::vector<std::string> arguments;
    std::string line;
    int exit_status;
    const char* outcome;
  } cases[] = {
      {"working", "push", {"AAPL", "10", "--yes"}, "Order 700001 WORKING", 0, "working"},
      {"filled",
       "fill",
       {"AAPL", "10", "--limit", "190", "--yes"},
       "Order 700001 FILLED 10 @ 190.00",
       0,
       "filled"},
      {"rejected", "push", {"NOPE", "1", "--yes"}, "Order 700001 REJECTED", 1, "rejected"},
      {"silent",
       "nothing",
       {"AAPL", "1", "--yes", "--wait", "1.5"},
       "Order 700001 sent; no acknowledgement within 1.5 s. It may be working: check "
       "`quorvane-cli orders`.",
       3,
       "unknown"},
  };
  for (const auto& c : cases) {
    // Both output forms run on their own sandbox and must agree on status, request and journal;
    // only standard output differs.
    for (const bool as_json : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (as_json ? " --json" : ""));
      std::vector<std::string> arguments = c.arguments;
      if (as_json) {
        arguments.push_back("--json");
      }
      const auto result = run(platform_after_trading(c.follow_up), "buy", arguments);
      ASSERT_TRUE(result.sandbox);
      EXPECT_EQ(result.cli.exit_status, c.exit_status) << result.cli.err;
      if (as_json) {
        // With false as the last argument a parse error gives a discarded value instead of an
        // exception, so the next line can show the output that was not JSON.
        const json document = json::parse(result.cli.out, nullptr, false);
        ASSERT_TRUE(document.is_object()) << result.cli.out;
        EXPECT_EQ(document.at("outcome"), c.outcome);
        EXPECT_EQ(document.at("order_id"), "700001");
        EXPECT_TRUE(document.at("request_id").get<std::string>().starts_with("gwt-uid-"));
      } else {
        EXPECT_EQ(result.cli.out, c.line + "\n");
      }
      // One order went out, as the summary line said.
      const auto orders = result.requests_to("/api/orders/single");
      // Exactly one: a silent platform must not lead to the order being sent again.
      ASSERT_EQ(orders.size(), 1u);
      const json body = json::parse(orders[0].at("body").get<std::string>());
      EXPECT_EQ(body.at("legs").at(0).at("symbol"), c.arguments[0]);
      EXPECT_EQ(body.at("orderSide"), "BUY");
      // A line before sending and one with the outcome.
      EXPECT_EQ(journal_outcomes(result.journal), (std::vector<std::string>{"sending", c.outcome}));
      // The request id links the journal to the request, so an order with an unknown outcome can
      // be traced later.
      EXPECT_EQ(result.journal.back().at("request_id"), body.at("requestId"));
    }
  }
}

// The summary must precede the payload line on standard error, which is written as the order goes
// out. Comparing the two positions in the text proves the order of the steps.
TEST(OrderCliTest, SummaryLineComesBeforeAnythingIsSent) {
  const auto result =
      run(platform(), "sell", {"MSFT", "5", "--limit", "412.5", "--tif", "GTC", "--yes"});
  ASSERT_TRUE(result.sandbox);
  EXPECT_EQ(result.cli.exit_status, 0) << result.cli.err;
  const auto summary =
      result.cli.err.find("Sell 5 MSFT limit 412.50, GTC, account DXP-1001 (Paper)\n");
  ASSERT_NE(summary, std::string::npos) << result.cli.err;
  EXPECT_LT(summary, result.cli.err.find("[order] payload:"));
  const json body =
      json::parse(result.requests_to("/api/orders/single").at(0).at("body").get<std::string>());
  // A sale carries its side in the sign too: 5 in the summary, -5 in the request.
  EXPECT_EQ(body.at("quantity"), -5);
  EXPECT_EQ(body.at("limitPrice"), 412.5);
  EXPECT_EQ(body.at("orderType"), "LIMIT");
  EXPECT_EQ(body.at("timeInForce"), "GTC");
}

// The summary shows each figure as a plain decimal, and the order carries the
// same figure; what cannot be sent exactly is refused before the summary.
TEST(OrderCliTest, FiguresGoOutExactlyAsTheSummaryShowsThem) {
  // 9007199254740992 is 2^53, the end of the range in which a double holds each whole number
  // exactly. 0.00001 is a figure that common number formatting turns into 1e-05, which the summary
  // must not show.
  const auto result =
      run(platform(), "buy", {"AAPL", "9007199254740992", "--limit", "0.00001", "--yes"});
  ASSERT_TRUE(result.sandbox);
  EXPECT_EQ(result.cli.exit_status, 0) << result.cli.err;
  EXPECT_TRUE(
      result.error_has("Buy 9007199254740992 AAPL limit 0.00001, DAY, account DXP-1001 (Paper)"))
      << result.cli.err;
  const json body =
      json::parse(result.requests_to("/api/orders/single").at(0).at("body").get<std::string>());
  // dump() shows how the number was written: a whole number, with no exponent and no ".0".
  EXPECT_EQ(body.at("quantity").dump(), "9007199254740992");
  EXPECT_EQ(body.at("limitPrice").get<double>(), 0.00001);

  // 1e19 lies far beyond 2^53. It ends with status 2, unlike the 1 of a refused or unsent order,
  // and before any contact with the platform: even the login is missing from the log.
  const auto refused = run(platform(), "buy", {"AAPL", "1e19", "--yes"});
  ASSERT_TRUE(refused.sandbox);
  EXPECT_EQ(refused.cli.exit_status, 2);
  EXPECT_EQ(refused.cli.err.find("Buy "), std::string::npos) << refused.cli.err;
  EXPECT_TRUE(refused.sandbox->request_log().empty());
}

// Without a terminal there is nobody to ask, so the commands that change something must stop
// unless --yes is given. Waiting for input here would hang a script.
TEST(OrderCliTest, WithoutTerminalOrYesNothingIsSent) {
  for (const auto& [command, arguments] :
       std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"buy", {"AAPL", "1"}}, {"cancel", {"501001"}}, {"close", {"AAPL"}}}) {
    SCOPED_TRACE(command);
    const auto result = run(platform(), command, arguments);
    ASSERT_TRUE(result.sandbox);
    EXPECT_EQ(result.cli.exit_status, 1);
    EXPECT_TRUE(result.error_has(
        "Not sent: standard input is not a terminal; add --yes to send without asking."))
        << result.cli.err;
    EXPECT_EQ(result.cli.out, "");
    // Each trading path is checked by itself, the pre-check included, and not the whole log: other
    // requests, such as reading the order to be cancelled, are no fault here.
    for (const char* path : {"/api/prospectiveMetrics/orders/single", "/api/orders/single",
                             "/api/orders/cancel", "/api/positions/close"}) {
      EXPECT_TRUE(result.requests_to(path).empty()) << path;
    }
    // Not even an empty file may be left: the journal is created only once there is something to
    // record.
    EXPECT_FALSE(std::filesystem::exists(journal_path(result.state_home())));
  }
}

// On a paper account y or yes in any case sends, and everything else, an empty line included, does
// not. On the live account y is not enough; the symbol itself must be typed, and its case does not
// matter: "aapl" passes for AAPL. "\x04" is Ctrl-D, which a terminal turns into end of file on an
// empty line.
TEST(OrderCliTest, TerminalAnswerDecidesWhetherTheOrderIsSent) {
  const struct {
    const char* name;
    const char* account;
    const char* typed;
    const char* prompt;
    bool sent;
  } cases[] = {
      {"y", kPaperAccount, "y\n", "Send? [y/N] ", true},
      {"YES", kPaperAccount, "YES\n", "Send? [y/N] ", true},
      {"n", kPaperAccount, "n\n", "Send? [y/N] ", false},
      {"empty line", kPaperAccount, "\n", "Send? [y/N] ", false},
      {"end of file", kPaperAccount, "\x04", "Send? [y/N] ", false},
      {"live, y is not the symbol", kLiveAccount, "y\n",
       "Live account DXL-2001: type the symbol AAPL to send: ", false},
      {"live, the symbol", kLiveAccount, "aapl\n",
       "Live account DXL-2001: type the symbol AAPL to send: ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunSettings settings;
    settings.account = c.account;
    settings.terminal_input = c.typed;
    const auto result = run(platform(), "buy", {"AAPL", "1"}, settings);
    ASSERT_TRUE(result.sandbox);
    // The question goes to standard error, so standard output holds nothing but the result.
    EXPECT_NE(result.cli.err.find(c.prompt), std::string::npos) << result.cli.err;
    EXPECT_EQ(result.requests_to("/api/orders/single").size(), c.sent ? 1u : 0u);
    if (c.sent) {
      EXPECT_EQ(result.cli.exit_status, 0) << result.cli.err;
      EXPECT_EQ(result.cli.out, "Order 700001 WORKING\n");
    } else {
      EXPECT_EQ(result.cli.exit_status, 1);
      EXPECT_TRUE(result.error_has("Not sent.")) << result.cli.err;
      // Nothing was done, so nothing is journalled.
      EXPECT_TRUE(result.journal.empty());
    }
  }
}

// A preview places no order, so it needs neither --yes nor a terminal, and the run here has
// neither. The value follows from the arguments: 10 × 200 = 2000.
TEST(OrderCliTest, PreviewRunsThePreCheckAloneAndAsksNothing) {
  for (const bool as_json : {false, true}) {
    SCOPED_TRACE(as_json ? "--json" : "text");
    std::vector<std::string> arguments = {"AAPL", "10", "--limit", "200", "--preview"};
    if (as_json) {
      arguments.push_back("--json");
    }
    const auto result = run(platform(), "buy", arguments);
    ASSERT_TRUE(result.sandbox);
    EXPECT_EQ(result.cli.exit_status, 0) << result.cli.err;
    EXPECT_EQ(result.requests_to("/api/prospectiveMetrics/orders/single").size(), 1u);
    EXPECT_TRUE(result.requests_to("/api/orders/single").empty());
    // The text form prints the platform's reply as the whole document; --json wraps it under
    // "reply" beside fields of its own.
    const json reply =
        as_json ? json::parse(result.cli.out).at("reply") : json::parse(result.cli.out);
    EXPECT_EQ(reply.at("orderValue"), 2000.0);
    if (!as_json) {
      // Shown pretty, one member a line.
      EXPECT_NE(result.cli.out.find("\n  \"orderValue\": 2000.0\n"), std::string::npos)
          << result.cli.out;
    } else {
      EXPECT_TRUE(json::parse(result.cli.out).at("init_margin_before").is_null());
    }
    // One line, without a "sending" before it, because no order left the program.
    EXPECT_EQ(journal_outcomes(result.journal), std::vector<std::string>{"previewed"});
    EXPECT_EQ(result.journal.at(0).at("action"), "preview");
  }
}

// A confirmed cancel ends with 0, a requested but unconfirmed one with 3, a refused one with 1.
// Order 999 does not exist, yet its cancel is sent and refused by the platform, so all three cases
// expect exactly one request and a "sending" line.
TEST(OrderCliTest, CancelSaysWhetherThePlatformConfirmed) {
  const struct {
    const char* name;
    json scenario;
    std::string order_id;
    std::string line;
    int exit_status;
    std::vector<std::string> outcomes;
  } cases[] = {
      {"confirmed",
       platform(),
       "501001",
       "Order 501001 cancelled (confirmed)\n",
       0,
       {"sending", "cancelled"}},
      {"silent",
       platform_after_trading("nothing"),
       "501001",
       "Cancel of order 501001 requested; not confirmed within 2 s: check `quorvane-cli "
       "orders`.\n",
       3,
       {"sending", "unknown"}},
      {"refused", platform(), "999", "", 1, {"sending", "refused"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = run(c.scenario, "cancel", {c.order_id, "--yes", "--wait", "2"});
    ASSERT_TRUE(result.sandbox);
    EXPECT_EQ(result.cli.exit_status, c.exit_status) << result.cli.err;
    EXPECT_EQ(result.cli.out, c.line);
    const auto cancels = result.requests_to("/api/orders/cancel");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].at("method"), "DELETE");
    // The order is named by its chain id. For the orders of the scenario the two ids are equal, so
    // the number from the command line is expected unchanged.
    EXPECT_EQ(cancels[0].at("query"), "accountId=DXP-1001&orderChainId=" + c.order_id);
    EXPECT_EQ(journal_outcomes(result.journal), c.outcomes);
  }
}

// The user types only a number, so the summary must spell out what it stands for: side, quantity,
// symbol, type and price. In the document the outcome is the program's own word, "cancelled",
// while status passes on the platform's spelling, "CANCELED".
TEST(OrderCliTest, CancelSummaryNamesTheOrderAndJsonCarriesTheOutcome) {
  const auto result = run(platform(), "cancel", {"501001", "--yes", "--json"});
  ASSERT_TRUE(result.sandbox);
  EXPECT_EQ(result.cli.exit_status, 0) << result.cli.err;
  EXPECT_TRUE(
      result.error_has("Cancel order 501001 (BUY 10 TSLA LIMIT 240.50), account DXP-1001 (Paper)"))
      << result.cli.err;
  const json document = json::parse(result.cli.out);
  EXPECT_EQ(document.at("order_id"), "501001");
  EXPECT_EQ(document.at("outcome"), "cancelled");
  EXPECT_EQ(document.at("status"), "CANCELED");
}

// The default platform with a second AAPL position of 5 beside the first of 100, which makes the
// symbol alone ambiguous.
json two_aapl_positions() {
  return platform([](json& dxtrade) {
    json& positions = dxtrade["accounts"][0]["positions"];
    // A copy, not a reference: push_back may move the array's elements, and the first position
    // must stay unchanged. Code, quantity and uid are replaced to make it a position of its own.
    json second = positions[0];
    second["positionKey"]["positionCode"] = "AAPL-L2";
    second["quantity"] = 5;
    second["uid"] = "pos-9";
    positions.push_back(second);
  });
}

// The symbol is enough as long as it names one position. With none or several the command ends
// with 1 and neither sends nor journals anything; with several it lists codes and quantities to
// choose from by --position. A lower-case symbol finds the position too.
TEST(OrderCliTest, CloseFindsThePositionBySymbol) {
  const struct {
    const char* name;
    json scenario;
    std::vector<std::string> arguments;
    std::string out;
    std::string err_line;
    int exit_status;
    std::optional<std::string> closed_code;
    std::vector<std::string> outcomes;
  } cases[] = {
      {"one position",
       platform(),
       {"aapl", "--yes"},
       "Position AAPL-L1 in AAPL closed\n",
       "Close position AAPL-L1: 100 AAPL, account DXP-1001 (Paper)",
       0,
       "AAPL-L1",
       {"sending", "closed"}},
      {"none", platform(), {"ZZZ", "--yes"}, "", "No open position in ZZZ.", 1, std::nullopt, {}},
      {"several",
       two_aapl_positions(),
       {"AAPL", "--yes"},
       "",
       "Several positions in AAPL; choose one with --position:\n  AAPL-L1  100\n  AAPL-L2  5",
       1,
       std::nullopt,
       {}},
      {"several, one chosen",
       two_aapl_positions(),
       {"AAPL", "--position", "AAPL-L2", "--yes"},
       "Position AAPL-L2 in AAPL closed\n",
       "Close position AAPL-L2: 5 AAPL, account DXP-1001 (Paper)",
       0,
       "AAPL-L2",
       {"sending", "closed"}},
      {"silent",
       platform_after_trading("nothing"),
       {"AAPL", "--yes", "--wait", "1"},
       "Close of position AAPL-L1 in AAPL requested; not confirmed within 1 s: check "
       "`quorvane-cli positions`.\n",
       "",
       3,
       "AAPL-L1",
       {"sending", "unknown"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = run(c.scenario, "close", c.arguments);
    ASSERT_TRUE(result.sandbox);
    EXPECT_EQ(result.cli.exit_status, c.exit_status) << result.cli.err;
    EXPECT_EQ(result.cli.out, c.out);
    EXPECT_TRUE(result.error_has(c.err_line)) << result.cli.err;
    const auto closes = result.requests_to("/api/positions/close");
    // closed_code says both whether a request is due and which position it must name; without a
    // code any close request is an error.
    ASSERT_EQ(closes.size(), c.closed_code ? 1u : 0u);
    if (c.closed_code) {
      const json body = json::parse(closes[0].at("body").get<std::string>());
      EXPECT_EQ(body.at("positionKey").at("positionCode"), *c.closed_code);
      EXPECT_EQ(body.at("positionKey").at("symbol"), "AAPL");
    }
    EXPECT_EQ(journal_outcomes(result.journal), c.outcomes);
  }
}

// The journal, its lock file and their folder must be open to the owner alone, and no password,
// cookie or token may be found in any line.
TEST(OrderCliTest, JournalIsPrivateAndHoldsNoSecret) {
  const auto result = run(platform(), "buy", {"AAPL", "1", "--yes"});
  ASSERT_TRUE(result.sandbox);
  ASSERT_EQ(result.cli.exit_status, 0) << result.cli.err;
  struct stat info {};
  const auto journal_file = journal_path(result.state_home());
  ASSERT_EQ(::stat(journal_file.c_str(), &info), 0);
  // st_mode also holds the file type; the mask leaves the permission bits.
  EXPECT_EQ(info.st_mode & 0777, 0600);
  ASSERT_EQ(::stat((journal_file.string() + ".lock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
  ASSERT_EQ(::stat(journal_file.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700);
  ASSERT_EQ(result.journal.size(), 2u);
  const json& line = result.journal.back();
  EXPECT_EQ(line.at("broker"), "dxtrade");
  EXPECT_EQ(line.at("account"), "DXP-1001");
  EXPECT_EQ(line.at("action"), "send");
  // All six keys must be there, the unused limit price as null. Whole objects are compared, so an
  // added key fails as well.
  EXPECT_EQ(line.at("parameters"), (json{{"symbol", "AAPL"},
                                         {"side", "BUY"},
                                         {"quantity", 1.0},
                                         {"type", "MARKET"},
                                         {"limit_price", nullptr},
                                         {"time_in_force", "DAY"}}));
  // What the client sent that is secret: the password, cookies, the CSRF token.
  std::string text;
  for (const json& journal_line : result.journal) {
    text += journal_line.dump();
  }
  // The quotes are part of the search text, so only a complete JSON string counts, and not the
  // same letters inside a longer value.
  std::vector<std::string> secrets = {"\"demo\""};
  for (const json& request : result.sandbox->request_log()) {
    // Each header is a pair of name and value. Taking the values from the log means the test looks
    // for what this very run sent, whatever the sandbox handed out.
    for (const json& header : request.at("headers")) {
      if (header.at(0) == "Cookie" || header.at(0) == "X-CSRF-Token") {
        secrets.push_back(header.at(1).get<std::string>());
      }
    }
  }
  // At least one cookie or token must have been found besides the password; without this the loop
  // below could pass with next to nothing to look for.
  ASSERT_GT(secrets.size(), 1u);
  for (const std::string& secret : secrets) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
}

// SIGKILL cannot be caught, so the program has no chance to add anything. That the line is there
// shows it was written before the outcome was known, and a "sending" without a later outcome tells
// the user that an order may be out. The wait of 60 s is far longer than the 8 s limit, so the
// kill falls within the wait.
TEST(OrderCliTest, KilledWhileWaitingLeavesTheSendingLine) {
  RunSettings settings;
  settings.limit = 8s;  // the run is killed (SIGKILL, whole group) when it passes
  const auto result = run(platform_after_trading("nothing"), "buy",
                          {"AAPL", "1", "--yes", "--wait", "60"}, settings);
  ASSERT_TRUE(result.sandbox);
  EXPECT_TRUE(result.cli.timed_out);
  EXPECT_EQ(result.requests_to("/api/orders/single").size(), 1u);
  EXPECT_EQ(result.cli.out, "");
  EXPECT_EQ(journal_outcomes(result.journal), std::vector<std::string>{"sending"});
}

// A stop order is offered here; a bracket, a trailing stop and a change of an order are not. Those
// must fail as configuration errors without a single trading request: dropping the unsupported
// part and sending the rest would leave a position without its exit orders.
TEST(OrderCliTest, StopOrdersCarryTheirStopPriceAndBracketsAndChangesAreRefusedUnsent) {
  const auto stop = run(platform(), "sell", {"AAPL", "10", "--stop", "180", "--yes"});
  ASSERT_TRUE(stop.sandbox);
  EXPECT_EQ(stop.cli.exit_status, 0) << stop.cli.err;
  EXPECT_TRUE(stop.error_has("Sell 10 AAPL stop 180.00, DAY, account DXP-1001 (Paper)"))
      << stop.cli.err;
  EXPECT_EQ(stop.cli.out, "Order 700001 WORKING\n");
  const auto placed = stop.requests_to("/api/orders/single");
  ASSERT_EQ(placed.size(), 1u);
  const json body = json::parse(placed[0].at("body").get<std::string>());
  EXPECT_EQ(body.at("orderType"), "STOP");
  EXPECT_EQ(body.at("stopPrice"), 180.0);
  // The key must be absent, not null, in an order without a limit.
  EXPECT_FALSE(body.contains("limitPrice"));

  const struct {
    const char* command;
    std::vector<std::string> arguments;
    std::string error;
  } refused[] = {
      {"buy",
       {"AAPL", "10", "--take-profit", "200", "--stop-loss", "180", "--yes"},
       "Order not sent: config error: Take-profit and stop-loss orders are not offered on "
       "DXtrade: place the exit orders separately once the entry has filled"},
      {"sell",
       {"AAPL", "10", "--trail", "2", "--yes"},
       "Order not sent: config error: Trailing stop orders are not offered on DXtrade"},
      {"modify",
       {"501001", "--limit", "241", "--yes"},
       "Order 501001 not changed: config error: Changing an order is not offered on DXtrade: "
       "cancel it and place a new one"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.command);
    const auto result = run(platform(), c.command, c.arguments);
    ASSERT_TRUE(result.sandbox);
    EXPECT_EQ(result.cli.exit_status, 1) << result.cli.err;
    EXPECT_TRUE(result.error_has(c.error)) << result.cli.err;
    EXPECT_EQ(result.cli.out, "");
    EXPECT_TRUE(result.requests_to("/api/orders/single").empty());
    // The pre-check counts as well: the refusal comes before the platform is asked anything about
    // the order.
    EXPECT_TRUE(result.requests_to("/api/prospectiveMetrics/orders/single").empty());
    EXPECT_TRUE(result.requests_to("/api/orders/cancel").empty());
    EXPECT_TRUE(result.journal.empty());
  }
}

// The question lists each order, so the user sees what --all covers. The default platform has two
// working orders, 501001 and 501002.
TEST(OrderCliTest, CancelAllCancelsEveryWorkingOrderAndFollowsEachToItsEnd) {
  const auto result = run(platform(), "cancel", {"--all", "--yes"});
  ASSERT_TRUE(result.sandbox);
  EXPECT_EQ(result.cli.exit_status, 0) << result.cli.err;
  EXPECT_TRUE(
      result.error_has("Cancel 2 working orders, account DXP-1001 (Paper):\n"
                       "  501001  BUY 10 TSLA LIMIT 240.50\n"
                       "  501002  SELL 50 AAPL STOP"))
      << result.cli.err;
  EXPECT_EQ(result.cli.out,
            "Order 501001 cancelled (confirmed)\n"
            "Order 501002 cancelled (confirmed)\n");
  const auto cancels = result.requests_to("/api/orders/cancel");
  ASSERT_EQ(cancels.size(), 2u);
  EXPECT_EQ(cancels[1].at("query"), "accountId=DXP-1001&orderChainId=501002");
  // Both requests go out before the first outcome is recorded: the cancels are sent together and
  // then followed, so one slow confirmation does not hold back the next cancel.
  EXPECT_EQ(journal_outcomes(result.journal),
            (std::vector<std::string>{"sending", "sending", "cancelled", "cancelled"}));
}

// --symbol narrows --all to the TSLA order, again without regard to case, hence one line and one
// pair of journal entries although two orders are working. A single unconfirmed cancel is enough
// for status 3.
TEST(OrderCliTest, CancelAllThatThePlatformNeverConfirmsEndsWithTheOutcomeUnknown) {
  const auto result = run(platform_after_trading("nothing"), "cancel",
                          {"--all", "--symbol", "tsla", "--yes", "--wait", "1"});
  ASSERT_TRUE(result.sandbox);
  EXPECT_EQ(result.cli.exit_status, 3) << result.cli.err;
  EXPECT_EQ(result.cli.out,
            "Order 501001 cancel requested; not confirmed within 1 s: check `quorvane-cli "
            "orders`.\n");
  EXPECT_EQ(journal_outcomes(result.journal), (std::vector<std::string>{"sending", "unknown"}));
}

// The long and the short closed by their codes once the stop order in the
// long's symbol is cancelled; the TSLA order has no position and stays.
TEST(OrderCliTest, CloseAllCancelsTheSymbolsWorkingOrdersThenClosesEachPosition) {
  const auto result = run(platform(), "close", {"--all", "--yes", "--json"});
  ASSERT_TRUE(result.sandbox);
  EXPECT_EQ(result.cli.exit_status, 0) << result.cli.err;
  EXPECT_TRUE(
      result.error_has("Close 2 positions, account DXP-1001 (Paper):\n"
                       "  AAPL long 100 (position AAPL-L1)\n"
                       "  MSFT short 20 (position MSFT-S1)\n"
                       "First cancel 1 working order, account DXP-1001 (Paper):\n"
                       "  501002  SELL 50 AAPL STOP"))
      << result.cli.err;
  const json document = json::parse(result.cli.out, nullptr, false);
  ASSERT_TRUE(document.is_object()) << result.cli.out;
  EXPECT_EQ(document.at("outcome"), "done");
  // One cancelled order and two closed positions.
  EXPECT_EQ(document.at("confirmed"), 3);
  std::vector<std::string> outcomes;
  for (const json& step : document.at("results")) {
    outcomes.push_back(step.at("id").get<std::string>() + " " +
                       step.at("outcome").get<std::string>());
  }
  // The first entry stays in place: the cancel must come before the closes, since a working stop
  // could otherwise still sell shares that are already gone. The two closes may finish in either
  // order, so only they are sorted.
  std::sort(outcomes.begin() + 1, outcomes.end());
  EXPECT_EQ(outcomes,
            (std::vector<std::string>{"501002 cancelled", "AAPL-L1 closed", "MSFT-S1 closed"}));
  EXPECT_EQ(result.requests_to("/api/orders/cancel").size(), 1u);
  EXPECT_EQ(result.requests_to("/api/positions/close").size(), 2u);
  // Three steps with two lines each, "sending" and the outcome.
  EXPECT_EQ(journal_outcomes(result.journal).size(), 6u);
}

TEST(OrderCliTest, LongTablesShowTheIdsToActOnAndWorkingLeavesFinalOrdersOut) {
  // Adds a filled copy of the first order. It must vanish under --working and appear without it.
  const json scenario = platform([](json& dxtrade) {
    json filled = dxtrade["accounts"][0]["orders"][0];
    filled["orderId"] = 501003;
    filled["orderChainId"] = 501003;
    filled["status"] = "FILLED";
    filled["finalStatus"] = true;
    dxtrade["accounts"][0]["orders"].push_back(filled);
  });
  const auto orders = run(scenario, "orders", {"--long", "--working"});
  ASSERT_TRUE(orders.sandbox);
  EXPECT_EQ(orders.cli.exit_status, 0) << orders.cli.err;
  // The rule is as long as the widest row: the columns before Created take 85 characters and a
  // time such as 2025-12-12T15:30:00Z another 20, which makes 105. A price the order does not have
  // shows as "-".
  EXPECT_EQ(orders.cli.out,
            "Order ID  Chain ID  Symbol  Side  Type   Qty   Filled  Limit   Stop    TIF  Status   "
            "Created\n" +
                std::string(105, '-') +
                "\n"
                "501001    501001    TSLA    BUY   LIMIT  10.0  0.0     240.50  -       GTC  "
                "WORKING  2025-12-12T15:30:00Z\n"
                "501002    501002    AAPL    SELL  STOP   50.0  0.0     -       180.00  DAY  "
                "WORKING  2025-12-12T16:00:00Z\n");
  const auto all = run(scenario, "orders", {});
  ASSERT_TRUE(all.sandbox);
  EXPECT_NE(all.cli.out.find("WORKING"), std::string::npos);
  // Header, rule and three orders, the filled one among them.
  EXPECT_EQ(std::count(all.cli.out.begin(), all.cli.out.end(), '\n'), 5);

  const auto positions = run(platform(), "positions", {"--long"});
  ASSERT_TRUE(positions.sandbox);
  // Cost is quantity times cost basis, sign included: 100 × 189.50 = 18950 for the long, -20 × 421
  // = -8420 for the short.
  EXPECT_EQ(positions.cli.out,
            "Code     Symbol  Qty    Cost      Cost Basis\n"
            "--------------------------------------------\n"
            "AAPL-L1  AAPL    100.0  18950.00  189.50\n"
            "MSFT-S1  MSFT    -20.0  -8420.00  421.00\n");
}

// On a terminal: the progress line shows while an order request is out that
// the platform never answers, and the lines written meanwhile go above it.
TEST(OrderCliTest, ProgressLineShowsWhileTheOrderRequestIsOut) {
  const auto scenario = platform([](json& dxtrade) {
    dxtrade["http_faults"] = {{"order_place", {{"action", "silence"}}}};
  });
  // Started by hand, since run() has no setting for a terminal on standard error or for the time
  // scale.
  auto sandbox = SandboxProcess::start(scenario);
  ASSERT_TRUE(sandbox);
  CliOptions options;
  options.command = "buy";
  options.arguments = {"AAPL", "1", "--yes"};
  // The HTTP stall bound, 30 s, becomes 1 s.
  options.environment = {{"XDG_STATE_HOME", (sandbox->folder() / "state").string()},
                         {"QUORVANE_TIMEOUT_SCALE", "0.034"}};
  options.error_is_terminal = true;
  const auto result = run_cli(sandbox->base_url(), kPaperAccount, options);
  // The request left the program and no answer came, so the order may exist: status 3, not 1.
  EXPECT_EQ(result.exit_status, 3) << result.err;
  EXPECT_NE(result.err.find(" Sending the order… 1s"), std::string::npos) << result.err;
  // What is written while it shows begins at a wiped line.
  const auto request_line = result.err.find("[order] payload: ");
  ASSERT_NE(request_line, std::string::npos) << result.err;
  // The four bytes are a carriage return and the sequence ESC [ K, which clears to the end of the
  // line. Without them the rest of the progress line would stay visible behind the new text.
  EXPECT_EQ(result.err.substr(request_line - 4, 4), "\r\033[K") << result.err;
  const auto failure = result.err.find("Order sent, no answer: ");
  ASSERT_NE(failure, std::string::npos) << result.err;
  EXPECT_EQ(result.err.substr(failure - 4, 4), "\r\033[K") << result.err;
  // The progress line ends in its seconds, such as "1s". A log line written straight after it
  // would give "1s[order]", which this search would find.
  EXPECT_EQ(result.err.find("s[order]"), std::string::npos) << result.err;
}

// Ctrl-C or a kill while the order waits for its acknowledgement: the order
// id and the unknown outcome are told and journalled, with the status a shell
// gives a process that the signal ended.
TEST(OrderCliTest, InterruptWhileWaitingTellsAndJournalsTheUnknownOutcome) {
  // A shell reports 128 plus the signal number: SIGINT is 2 and gives 130, SIGTERM is 15 and gives
  // 143.
  const struct {
    int signal;
    const char* name;
    int exit_status;
  } cases[] = {{SIGINT, "SIGINT", 130}, {SIGTERM, "SIGTERM", 143}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunSettings settings;
    // Shorter than the 60 s wait, so a program that ignored the signal would be killed at the
    // limit and show up as timed out.
    settings.limit = 20s;
    settings.signal_after_sending = c.signal;
    const auto result = run(platform_after_trading("nothing"), "buy",
                            {"AAPL", "1", "--yes", "--wait", "60"}, settings);
    ASSERT_TRUE(result.sandbox);
    EXPECT_FALSE(result.cli.timed_out);
    EXPECT_EQ(result.cli.exit_status, c.exit_status) << result.cli.err;
    EXPECT_EQ(result.cli.out, fmt::format("Interrupted ({}): order 700001 was sent; outcome "
                                          "unknown — check `orders`.\n",
                                          c.name));
    EXPECT_EQ(result.requests_to("/api/orders/single").size(), 1u);
    EXPECT_EQ(journal_outcomes(result.journal), (std::vector<std::string>{"sending", "unknown"}));
    ASSERT_FALSE(result.journal.empty());
    // The journal names the signal, which sets this unknown outcome apart from one caused by a
    // wait that ran out.
    EXPECT_EQ(result.journal.back().at("error"), fmt::format("interrupted by {}", c.name));
    EXPECT_EQ(
        result.journal.back().at("request_id"),
        json::parse(result.requests_to("/api/orders/single").at(0).at("body").get<std::string>())
            .at("requestId"));
  }
}

// The same for the wait after a cancel or a close.
TEST(OrderCliTest, InterruptWhileCancelOrCloseWaitsTellsTheUnknownOutcome) {
  // The message names what was sent and where to look: `orders` after a cancel, `positions` after
  // a close. It goes to standard output like any other result.
  const struct {
    const char* command;
    std::vector<std::string> arguments;
    std::string out;
  } cases[] = {
      {"cancel",
       {"501001", "--yes", "--wait", "60"},
       "Interrupted (SIGINT): the cancel of order 501001 was sent; outcome unknown — check "
       "`orders`.\n"},
      {"close",
       {"AAPL", "--yes", "--wait", "60"},
       "Interrupted (SIGINT): the close of position AAPL-L1 in AAPL was sent; outcome unknown — "
       "check `positions`.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    RunSettings settings;
    settings.limit = 20s;
    settings.signal_after_sending = SIGINT;
    const auto result = run(platform_after_trading("nothing"), c.command, c.arguments, settings);
    ASSERT_TRUE(result.sandbox);
    EXPECT_FALSE(result.cli.timed_out);
    EXPECT_EQ(result.cli.exit_status, 130) << result.cli.err;
    EXPECT_EQ(result.cli.out, c.out) << result.cli.err;
    EXPECT_EQ(journal_outcomes(result.journal), (std::vector<std::string>{"sending", "unknown"}));
  }
}

// Ctrl-C during cancel --all: what was sent is told and journalled as
// unknown, and nothing more is sent.
TEST(OrderCliTest, InterruptDuringCancelAllSendsNothingMore) {
  RunSettings settings;
  settings.limit = 20s;
  settings.signal_after_sending = SIGINT;
  const auto result = run(platform_after_trading("nothing"), "cancel",
                          {"--all", "--yes", "--wait", "60"}, settings);
  ASSERT_TRUE(result.sandbox);
  EXPECT_FALSE(result.cli.timed_out);
  EXPECT_EQ(result.cli.exit_status, 130) << result.cli.err;
  // Depends on when the signal arrives: during the first cancel the second is never sent, later
  // both are out.
  const std::size_t sent = result.requests_to("/api/orders/cancel").size();
  ASSERT_GE(sent, 1u);
  // Also keeps 2 - sent below from wrapping around, as sent is unsigned.
  ASSERT_LE(sent, 2u);
  // Whether the signal came while the first cancel was out or while its
  // confirmation was awaited decides which line comes first.
  EXPECT_NE(result.cli.out.find("Interrupted (SIGINT): the cancel of order 501001 was sent; "
                                "outcome unknown — check `orders`.\n"),
            std::string::npos)
      << result.cli.out;
  const std::vector<std::string> outcomes = journal_outcomes(result.journal);
  // std::count gives a signed number; the cast lets it be compared with sent without mixing signs.
  const auto count = [&](const char* outcome) {
    return static_cast<std::size_t>(std::count(outcomes.begin(), outcomes.end(), outcome));
  };
  EXPECT_EQ(count("sending"), sent);
  EXPECT_EQ(count("unknown"), sent);
  // An order whose cancel never went out is journalled as refused, not unknown. With one sent the
  // journal holds one "sending", one "unknown" and one "refused"; with two sent there is no
  // "refused".
  EXPECT_EQ(count("refused"), 2 - sent);
}

}  // namespace
}  // namespace quorvane::testing
