// search, instrument, quote and the reports' JSON documents: the real
// quorvane-cli against the sandbox platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_run.hpp"
#include "dxtrade/scenario.hpp"
#include "sandbox_process.hpp"

namespace quorvane::testing {
namespace {

using json = nlohmann::json;

// The first word becomes the command and the rest its arguments, so the list must hold at least
// one word. Nothing here tells a flag from a command: {"--json", "instrument", "TSLA"} puts
// "--json" in the command's place, which is how the tests cover the flag written before the
// command. Each run uses the same paper account, DXP-1001.
ProcessResult run_command(const SandboxProcess& sandbox, const std::vector<std::string>& words) {
  CliOptions options;
  options.command = words.front();
  options.arguments.assign(words.begin() + 1, words.end());
  return run_cli(sandbox.base_url(), "id = \"DXP-1001\"", options);
}

// Builds the label for failure messages: {"search", "a"} gives "search a".
std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    text += (text.empty() ? "" : " ") + word;
  }
  return text;
}

// One run and what it must give. Standard output is compared whole, standard error only searched
// for a part, since other lines may be written there too.
struct TextCase {
  std::vector<std::string> words;
  int exit_status;
  std::string out;
  std::string err_part;  // empty: no error line expected
};

// Runs the cases one after another against one sandbox, so the request log holds their requests in
// case order and callers can index it by case. The checks are EXPECT, not ASSERT: a failed case
// does not stop the later ones.
void expect_text_runs(const SandboxProcess& sandbox, const std::vector<TextCase>& cases) {
  for (const TextCase& c : cases) {
    const ProcessResult run = run_command(sandbox, c.words);
    const std::string name = joined(c.words);
    EXPECT_EQ(run.exit_status, c.exit_status) << name << "\n" << run.err;
    EXPECT_EQ(run.out, c.out) << name;
    // find("") matches at 0 in any text, so an empty part would check nothing. Skipping it means
    // such a case says nothing about standard error, not that it must be empty.
    if (!c.err_part.empty()) {
      EXPECT_NE(run.err.find(c.err_part), std::string::npos) << name << "\n" << run.err;
    }
  }
}

// The table's columns are as wide as their widest cell plus two spaces: "3001" makes the first
// column 6 wide, "Symbol" the second 8. A search without a match is an answer and not a failure,
// so it ends with status 0.
TEST(LookupsCli, SearchPrintsTheSuggestionsAsATable) {
  json dxtrade = sandbox::dxtrade::default_scenario();
  auto sandbox = SandboxProcess::start({{"dxtrade", dxtrade}});
  ASSERT_TRUE(sandbox);
  expect_text_runs(*sandbox,
                   {
                       {{"search", "a"},
                        0,
                        "Id    Symbol  Type   Description\n"
                        "--------------------------------\n"
                        "3001  AAPL    STOCK  Apple Inc.\n",
                        ""},
                       {{"search", "zz"}, 0, "No instruments match zz.\n", ""},
                       // Outside input goes out as one query value.
                       {{"search", "a b&text=c"}, 0, "No instruments match a b&text=c.\n", ""},
                   });
  const std::vector<json> searches = requests_to(sandbox->request_log(), "/api/suggest");
  // ASSERT, because the indexing below would read past the end if a search had sent no request.
  ASSERT_EQ(searches.size(), 3u);
  EXPECT_EQ(searches[0].at("method"), "GET");
  EXPECT_EQ(searches[0].at("query"), "text=a");
  EXPECT_EQ(searches[1].at("query"), "text=zz");
  // The space, & and = must arrive as %20, %26 and %3D. Sent raw, "&text=c" would reach the
  // platform as a second text parameter and change the search.
  EXPECT_EQ(searches[2].at("query"), "text=a%20b%26text%3Dc");
}

// An empty scenario object is enough here: the sandbox then still serves the instruments the test
// looks for, TSLA with id 3003 among them. The id is expected as a string.
TEST(LookupsCli, SearchJsonIsTheListOfMatches) {
  auto sandbox = SandboxProcess::start(json::object());
  ASSERT_TRUE(sandbox);
  const ProcessResult run = run_command(*sandbox, {"search", "--json", "t"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const json matches = json::parse(run.out);
  ASSERT_EQ(matches.size(), 1u) << run.out;
  EXPECT_EQ(
      matches[0],
      (json{{"id", "3003"}, {"name", "TSLA"}, {"type", "STOCK"}, {"description", "Tesla, Inc."}}));

  const ProcessResult none = run_command(*sandbox, {"search", "--json", "zz"});
  EXPECT_EQ(none.exit_status, 0) << none.err;
  // With --json an empty result is still a document, an empty list, in place of the sentence that
  // the text form prints.
  EXPECT_EQ(none.out, "[]\n");
}

// Two ways to fail are told apart: an error status from the platform, and a 200 whose body "[1,"
// breaks off in the middle of the JSON. The first must be reported as an HTTP error, the second as
// a failed read, both with status 1 and nothing on standard output in text form.
TEST(LookupsCli, FailedSearchEndsWithStatusOne) {
  json dxtrade = sandbox::dxtrade::default_scenario();
  dxtrade["http_faults"] = {{"suggest", {{"status", 500}, {"body", "{\"error\":\"down\"}"}}},
                            {"instrument_info", {{"status", 200}, {"body", "[1,"}}}};
  auto sandbox = SandboxProcess::start({{"dxtrade", dxtrade}});
  ASSERT_TRUE(sandbox);
  const std::vector<TextCase> cases = {
      {{"search", "a"}, 1, "", "Search failed: HTTP error: "},
      {{"instrument", "AAPL"}, 1, "", "Instrument lookup failed: IO error: Failed to read JSON: "},
  };
  expect_text_runs(*sandbox, cases);
  // With --json the failure is the one document on standard output.
  for (const TextCase& c : cases) {
    // The case is const and shared with the text runs, so the flag goes onto a copy of its words.
    std::vector<std::string> words = c.words;
    words.push_back("--json");
    const ProcessResult run = run_command(*sandbox, words);
    EXPECT_EQ(run.exit_status, 1) << run.err;
    const json failure = json::parse(run.out);
    EXPECT_EQ(failure.at("outcome"), "failed");
    const std::string error = failure.at("error");
    // Only the start is compared, because the rest of the message comes from the request and the
    // parser.
    EXPECT_TRUE(error.starts_with(c.err_part)) << error;
    // The same message must also stand on standard error as a whole line. The leading line end
    // holds only if something was written before it, and it rules out a message glued to other
    // text.
    EXPECT_NE(run.err.find("\n" + error + "\n"), std::string::npos) << run.err;
  }
}

// Whether the text holds a byte a terminal acts on: a C0 control other than
// the line end, DEL, or a C1 control (U+0080 to U+009F).
bool has_raw_control(const std::string& text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Plain char may be signed. Without the cast each byte from 0x80 up would be negative, hence
    // below 0x20, and ordinary UTF-8 text would count as a control.
    const auto byte = static_cast<unsigned char>(text[at]);
    // In UTF-8 the C1 controls are 0xC2 followed by 0x80 to 0x9F, while 0xC2 0xA0 and up are
    // printable characters. So "\xc2\x9b" counts and "é" (0xC3 0xA9) does not. The length check
    // keeps a 0xC2 at the very end from being paired with the string's terminating zero, which is
    // below 0xA0 and would count as a match.
    const bool c1 =
        byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) < 0xA0;
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F || c1) {
      return true;
    }
  }
  return false;
}

// A platform whose texts carry terminal sequences: a window title (OSC), a
// screen wipe, a bell, a carriage return over the line, and a C1 CSI.
TEST(LookupsCli, BrokerTextReachesTheTerminalWithItsControlsEscaped) {
  // The literal is split where a hex escape meets text: an escape takes as many hex digits as
  // follow, so "\x07Evil" would swallow the E and "\x9b31m" the 31.
  const std::string hostile =
      "\x1b]0;pwned\x07"
      "Evil\rCorp\x1b[2J\xc2\x9b"
      "31m";
  json dxtrade = sandbox::dxtrade::default_scenario();
  // The same text sits in a named field and in a free additional field, as these are printed by
  // different lines of the output.
  dxtrade["instruments"].push_back(
      {{"symbol", "EVIL"}, {"description", hostile}, {"additionalFields", {{"note", hostile}}}});
  dxtrade["http_faults"] = {{"order_place", {{"status", 400}, {"body", hostile}}}};
  auto sandbox = SandboxProcess::start({{"dxtrade", dxtrade}});
  ASSERT_TRUE(sandbox);
  const std::string shown = "\\x1b]0;pwned\\x07Evil\\x0dCorp\\x1b[2J\\u009b31m";
  // The journal of the order runs goes to the sandbox's folder.
  const auto run_command = [&](const SandboxProcess& platform, std::vector<std::string> words) {
    CliOptions options;
    options.command = words.front();
    options.arguments.assign(words.begin() + 1, words.end());
    // This lambda hides the function of the same name for the rest of the test; the added
    // environment is what sets the two apart.
    options.environment = {{"XDG_STATE_HOME", (platform.folder() / "state").string()}};
    return run_cli(platform.base_url(), "id = \"DXP-1001\"", options);
  };

  const ProcessResult details = run_command(*sandbox, {"instrument", "EVIL"});
  EXPECT_EQ(details.exit_status, 0) << details.err;
  EXPECT_NE(details.out.find("Description:         " + shown + "\n"), std::string::npos)
      << details.out;
  EXPECT_NE(details.out.find("  note: " + shown + "\n"), std::string::npos) << details.out;
  const ProcessResult refused = run_command(*sandbox, {"buy", "AAPL", "1", "--yes"});
  EXPECT_EQ(refused.exit_status, 1) << refused.err;
  EXPECT_NE(refused.err.find(shown + "\n"), std::string::npos) << refused.err;

  // Parsing must give back the original bytes, controls included: the JSON form escapes them but
  // loses nothing. JSON itself demands escapes only below 0x20, so the C1 control needs one beyond
  // that for the raw-output check at the end to hold.
  const ProcessResult as_json = run_command(*sandbox, {"--json", "instrument", "EVIL"});
  EXPECT_EQ(json::parse(as_json.out).at("description"), hostile);
  const ProcessResult refused_json = run_command(*sandbox, {"--json", "buy", "AAPL", "1", "--yes"});
  EXPECT_NE(json::parse(refused_json.out).at("error").get<std::string>().find(hostile),
            std::string::npos);
  // The platform's answer to the account switch, in its always-written line
  // and in the connect failure.
  dxtrade["http_faults"] = {{"account_switch", {{"status", 500}, {"body", hostile}}}};
  // The first sandbox was started with the order fault, so the changed scenario needs a process of
  // its own. The assignment above replaced the whole fault table, and the account switch is now
  // the one request that fails.
  auto switch_refused = SandboxProcess::start({{"dxtrade", dxtrade}});
  ASSERT_TRUE(switch_refused);
  const ProcessResult unswitched = run_command(*switch_refused, {"status"});
  EXPECT_EQ(unswitched.exit_status, 1) << unswitched.err;
  EXPECT_NE(unswitched.err.find("[auth] switch_account got 500 for account DXP-1001: " + shown),
            std::string::npos)
      << unswitched.err;
  // Pointers, so that the list does not copy the results. Text and JSON runs, successes and
  // failures are all checked on both streams.
  for (const ProcessResult* run : {&details, &refused, &as_json, &refused_json, &unswitched}) {
    EXPECT_FALSE(has_raw_control(run->out)) << run->out;
    EXPECT_FALSE(has_raw_control(run->err)) << run->err;
  }
}

// BARE has a symbol and nothing else, so it shows how absence is printed: "unknown", which stays
// distinct from a real zero such as AAPL's quantity precision of 0. An empty set of additional
// fields reads "none" on the label's own line, while a filled one starts an indented block below
// it.
TEST(LookupsCli, InstrumentPrintsEveryFieldWithUnknownForTheAbsentOnes) {
  json dxtrade = sandbox::dxtrade::default_scenario();
  dxtrade["instruments"].push_back({{"symbol", "BARE"}, {"additionalFields", json::object()}});
  auto sandbox = SandboxProcess::start({{"dxtrade", dxtrade}});
  ASSERT_TRUE(sandbox);
  expect_text_runs(
      *sandbox,
      {
          {{"instrument", "AAPL"},
           0,
           "Symbol:              AAPL\n"
           "Description:         Apple Inc.\n"
           "Type:                STOCK\n"
           "Subtype:             COMMON\n"
           "Id:                  3001\n"
           "Currency:            USD\n"
           "Currency precision:  2\n"
           "Price precision:     2\n"
           "Pip size:            0.01\n"
           "Price increment:     0.01\n"
           "Quantity increment:  1\n"
           "Quantity precision:  0\n"
           "Lot size:            1\n"
           "Multiplier:          1\n"
           "Open:                yes\n"
           "Trading hours:       09:30-16:00\n"
           "Additional fields:\n"
           "  exchange: NASDAQ\n",
           ""},
          {{"instrument", "BARE"},
           0,
           "Symbol:              BARE\n"
           "Description:         unknown\n"
           "Type:                unknown\n"
           "Subtype:             unknown\n"
           "Id:                  unknown\n"
           "Currency:            unknown\n"
           "Currency precision:  unknown\n"
           "Price precision:     unknown\n"
           "Pip size:            unknown\n"
           "Price increment:     unknown\n"
           "Quantity increment:  unknown\n"
           "Quantity precision:  unknown\n"
           "Lot size:            unknown\n"
           "Multiplier:          unknown\n"
           "Open:                unknown\n"
           "Trading hours:       unknown\n"
           "Additional fields:   none\n",
           ""},
          {{"instrument", "NOPE"}, 1, "", "\nInstrument lookup failed: HTTP error: HTTP 404 from "},
      });
  const std::vector<json> lookups = requests_to(sandbox->request_log(), "/api/instruments/info");
  // The third lookup is NOPE: the symbol goes to the platform and the 404 is the platform's
  // answer.
  ASSERT_EQ(lookups.size(), 3u);
  EXPECT_EQ(lookups[0].at("query"), "symbol=AAPL&timezoneOffset=-300&withExDividends=true");
}

// Types are the point here: prices and precisions must be JSON numbers and the open flag a
// boolean, while the id stays a string.
TEST(LookupsCli, InstrumentJsonKeepsNumbersAsNumbers) {
  auto sandbox = SandboxProcess::start(json::object());
  ASSERT_TRUE(sandbox);
  const ProcessResult run = run_command(*sandbox, {"--json", "instrument", "TSLA"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const json instrument = json::parse(run.out);
  EXPECT_EQ(instrument.at("id"), "3003");
  EXPECT_EQ(instrument.at("symbol"), "TSLA");
  EXPECT_TRUE(instrument.at("lotSize").is_number());
  EXPECT_EQ(instrument.at("pipsSize"), 0.01);
  EXPECT_EQ(instrument.at("precision"), 2);
  EXPECT_EQ(instrument.at("open"), true);
  EXPECT_EQ(instrument.at("additionalFields"), (json{{"exchange", "NASDAQ"}}));
  // The 16 labelled values of the text form plus additionalFields make 17. A key added to or
  // dropped from the document fails here.
  EXPECT_EQ(instrument.size(), 17u);
}

// Quotes come from the push stream after the subscription; the wait is
// 5 s scaled by 0.05.
TEST(LookupsCli, QuotePrintsTheFirstPushedPricesOfEachSymbol) {
  json dxtrade = sandbox::dxtrade::default_scenario();
  // Precision 5 is what makes 1.08123 print in full; with two decimals it would read 1.08.
  dxtrade["instruments"].push_back({{"id", 4001}, {"symbol", "EURUSD"}, {"precision", 5}});
  dxtrade["quotes"].push_back(
      {{"symbol", "EURUSD"}, {"bid", 1.08123}, {"ask", 1.08131}, {"markPrice", 1.08127}});
  // HALF gets a quote but no instrument entry, so there is no precision to follow and 5.5 prints
  // as 5.50. Its ask and last price are left out on purpose.
  dxtrade["quotes"].push_back({{"symbol", "HALF"}, {"bid", 5.5}});
  auto sandbox = SandboxProcess::start({{"dxtrade", dxtrade}});
  ASSERT_TRUE(sandbox);
  // One missing quote makes the whole run end with status 1, yet the prices that did come are
  // still printed, in the order the symbols were given. The 0.25 s in the message is the scaled
  // wait, 5 × 0.05.
  expect_text_runs(*sandbox, {
                                 {{"quote", "AAPL", "MSFT"},
                                  0,
                                  "AAPL  bid 201.62  ask 201.66  last 201.64\n"
                                  "MSFT  bid 414.90  ask 415.02  last 414.96\n",
                                  ""},
                                 // The instrument's own precision; absent prices unknown.
                                 {{"quote", "EURUSD", "HALF"},
                                  0,
                                  "EURUSD  bid 1.08123  ask 1.08131  last 1.08127\n"
                                  "HALF    bid 5.50  ask unknown  last unknown\n",
                                  ""},
                                 {{"quote", "NOPE", "TSLA"},
                                  1,
                                  "NOPE  no quote within 0.25 s\n"
                                  "TSLA  bid 238.10  ask 238.24  last 238.17\n",
                                  ""},
                             });
  const std::vector<json> instruments =
      requests_to(sandbox->request_log(), "/api/instruments/subscribeInstrumentSymbols");
  const std::vector<json> market_data = requests_to(sandbox->request_log(), "/api/marketdata");
  // One request per run, whatever the number of symbols, so index 0 is the AAPL and MSFT run and
  // index 2 the NOPE and TSLA run.
  ASSERT_EQ(instruments.size(), 3u);
  ASSERT_EQ(market_data.size(), 3u);
  EXPECT_EQ(instruments[0].at("method"), "PUT");
  EXPECT_EQ(instruments[0].at("body"), R"({"instruments":["AAPL","MSFT"]})");
  EXPECT_EQ(market_data[2].at("method"), "PUT");
  // The body is compared as a string, so key order and spacing count. NOPE is subscribed like any
  // other symbol; that it has no quote shows only when the wait runs out.
  EXPECT_EQ(market_data[2].at("body"), R"({"symbolsToAdd":["NOPE","TSLA"],"symbolsToRemove":[]})");
}

// The list keeps one entry per requested symbol, in request order, so a reader can match them by
// index. A symbol without a quote is null and still brings status 1.
TEST(LookupsCli, QuoteJsonHasNullForASymbolWithoutQuote) {
  auto sandbox = SandboxProcess::start(json::object());
  ASSERT_TRUE(sandbox);
  const ProcessResult run = run_command(*sandbox, {"quote", "--json", "TSLA", "NOPE"});
  EXPECT_EQ(run.exit_status, 1) << run.err;
  const json quotes = json::parse(run.out);
  ASSERT_EQ(quotes.size(), 2u) << run.out;
  EXPECT_EQ(quotes[0], (json{{"symbol", "TSLA"},
                             {"bid", 238.1},
                             {"ask", 238.24},
                             {"last", 238.17},
                             {"time", 1765560000000}}));
  EXPECT_TRUE(quotes[1].is_null());
  // In text form this line is part of standard output. With --json it moves to standard error,
  // which leaves the document parseable.
  EXPECT_NE(run.err.find("\nNOPE  no quote within 0.25 s\n"), std::string::npos) << run.err;
}

// The refusal is the same on standard error in both forms; only --json also puts a document on
// standard output. That document is compared byte for byte, so "error" must come before "outcome".
TEST(LookupsCli, FillsAreRefusedOnDxTrade) {
  auto sandbox = SandboxProcess::start(json::object());
  ASSERT_TRUE(sandbox);
  const struct {
    std::vector<std::string> words;
    std::string out;
  } cases[] = {
      {{"fills"}, ""},
      {{"fills", "--json"},
       R"({"error":"Fills are offered on Interactive Brokers only.","outcome":"failed"})"
       "\n"},
  };
  for (const auto& c : cases) {
    const ProcessResult run = run_command(*sandbox, c.words);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, c.out);
    EXPECT_NE(run.err.find("\nFills are offered on Interactive Brokers only.\n"), std::string::npos)
        << run.err;
  }
}

// One sandbox serves four reports, which only read, so no run changes what the next one sees.
TEST(LookupsCli, ReportsJsonDocumentsCarryTheSnapshot) {
  auto sandbox = SandboxProcess::start(json::object());
  ASSERT_TRUE(sandbox);

  const ProcessResult status = run_command(*sandbox, {"--json", "status"});
  ASSERT_EQ(status.exit_status, 0) << status.err;
  const json status_document = json::parse(status.out);
  EXPECT_EQ(status_document.at("account").at("id"), "DXP-1001");
  EXPECT_EQ(status_document.at("account").at("paper_money"), true);
  EXPECT_EQ(status_document.at("account").at("trade_asset_types"),
            json::array({"STOCK", "OPTION"}));
  EXPECT_EQ(status_document.at("metrics").at("equity"), 101234.5);
  EXPECT_EQ(status_document.at("metrics").size(), 12u);
  // The status document gives positions and orders as counts; the lists themselves come from the
  // two commands below.
  EXPECT_EQ(status_document.at("positions"), 2);
  EXPECT_EQ(status_document.at("orders"), 2);

  const ProcessResult positions = run_command(*sandbox, {"positions", "--json"});
  ASSERT_EQ(positions.exit_status, 0) << positions.err;
  const json position_list = json::parse(positions.out);
  ASSERT_EQ(position_list.size(), 2u);
  EXPECT_EQ(position_list[0].at("symbol"), "AAPL");
  EXPECT_EQ(position_list[1].at("positionKey").at("positionCode"), "MSFT-S1");
  // A short position has a negative quantity: 20 MSFT sold short are -20.
  EXPECT_EQ(position_list[1].at("quantity"), -20.0);
  // at() throws on a missing key, so the key must be present and hold null. The same goes for
  // limitPrice of the stop order below.
  EXPECT_TRUE(position_list[1].at("takeProfit").is_null());

  const ProcessResult orders = run_command(*sandbox, {"orders", "--json"});
  ASSERT_EQ(orders.exit_status, 0) << orders.err;
  const json order_list = json::parse(orders.out);
  ASSERT_EQ(order_list.size(), 2u);
  EXPECT_EQ(order_list[0].at("orderId"), "501001");
  // Here the instrument id is the number 3003, unlike the search and instrument documents, which
  // give it as a string.
  EXPECT_EQ(order_list[0].at("instruments"), (json{{"TSLA", {{"id", 3003}}}}));
  EXPECT_EQ(order_list[0].at("legs")[0].at("price"), 240.5);
  EXPECT_EQ(order_list[1].at("type"), "STOP");
  EXPECT_TRUE(order_list[1].at("limitPrice").is_null());

  const ProcessResult accounts = run_command(*sandbox, {"accounts", "--json"});
  ASSERT_EQ(accounts.exit_status, 0) << accounts.err;
  const json account_list = json::parse(accounts.out);
  ASSERT_EQ(account_list.size(), 3u);
  // Only the account named in the configuration is current. Order counts, since the loop compares
  // by index, and the size check above keeps that index in range.
  const std::vector<std::pair<std::string, bool>> expected = {
      {"DXP-1001", true}, {"DXP-1002", false}, {"DXL-2001", false}};
  for (std::size_t at = 0; at < expected.size(); ++at) {
    EXPECT_EQ(account_list[at].at("id"), expected[at].first);
    EXPECT_EQ(account_list[at].at("current"), expected[at].second);
  }
  EXPECT_EQ(account_list[2].at("paper_money"), false);
}

}  // namespace
}  // namespace quorvane::testing
