// The look-ups against the sandbox's TWS API gateway (its built-in scenario
// lists AAPL and MSFT), and the commands that Interactive Brokers does not
// offer refused with their own messages.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ibkr_gateway_fixture.hpp"

namespace quorvane::testing {
namespace {

using json = nlohmann::json;

// One command and what it must produce: standard output is compared whole, while standard error
// only has to contain err_line as a complete line.
struct Case {
  std::vector<std::string> words;
  int exit_status;
  std::string out;
  std::string err_line;  // empty: none expected
};

class IbkrLookupsCli : public IbkrGatewayFixture {
 protected:
  // A null setting selects the gateway's built-in scenario. A failed start is a fatal failure
  // inside SetUp, so gtest skips the test body and sandbox_ is not dereferenced while null.
  void SetUp() override { start(nullptr); }

  // Runs the cases in order against the same gateway, so their requests collect in one log. The
  // checks are EXPECTs, so a failing case does not hide the ones after it.
  void expect_runs(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      const ProcessResult result = run(c.words);
      const std::string name = c.words.front() + " " + c.words.back();
      EXPECT_EQ(result.exit_status, c.exit_status) << name << "\n" << result.err;
      EXPECT_EQ(result.out, c.out) << name;
      if (!c.err_line.empty()) {
        // The newline on both sides rules out a partial match, but it also means that err_line
        // cannot be the very first line of standard error.
        EXPECT_NE(result.err.find("\n" + c.err_line + "\n"), std::string::npos) << name << "\n"
                                                                                << result.err;
      }
    }
  }

  // The patterns of the matching-symbols requests the gateway received.
  std::vector<std::string> searched_patterns() const {
    std::vector<std::string> patterns;
    for (const std::vector<std::string>& fields : requests("matching_symbols")) {
      // The pattern is the last field of the request.
      patterns.push_back(fields.back());
    }
    return patterns;
  }
};

TEST_F(IbkrLookupsCli, SearchAndInstrumentPrintWhatTheGatewayAnswers) {
  expect_runs({
      {{"search", "a"},
       0,
       "Id      Symbol  Type   Description\n"
       "----------------------------------\n"
       "265598  AAPL    Stock  APPLE INC\n",
       ""},
      {{"search", "zzz"}, 0, "No instruments match zzz.\n", ""},
      {{"search", "--json", "MSFT"},
       0,
       R"([{"description":"MICROSOFT CORP","id":"272093","name":"MSFT","type":"Stock"}])"
       "\n",
       ""},
      {{"instrument", "AAPL"},
       0,
       "Symbol:              AAPL\n"
       "Description:         APPLE INC\n"
       "Type:                Stock\n"
       "Subtype:             unknown\n"
       "Id:                  265598\n"
       "Currency:            USD\n"
       "Currency precision:  unknown\n"
       "Price precision:     unknown\n"
       "Pip size:            unknown\n"
       "Price increment:     0.01\n"
       "Quantity increment:  unknown\n"
       "Quantity precision:  unknown\n"
       "Lot size:            unknown\n"
       "Multiplier:          unknown\n"
       "Open:                unknown\n"
       "Trading hours:       20250425:0400-20250425:2000; 20250426:CLOSED\n"
       "Additional fields:   unknown\n",
       ""},
      {{"instrument", "NOPE"},
       1,
       "",
       "Instrument lookup failed: config error: Contract details failed: TWS error 200: No "
       "security definition has been found for the request"},
  });
  // Three searches leave three requests in the order they ran. The two instrument commands add
  // none, so that look-up does not go through the symbol search.
  EXPECT_EQ(searched_patterns(), (std::vector<std::string>{"a", "zzz", "MSFT"}));
}

TEST_F(IbkrLookupsCli, CommandsOfferedForDxTradeOnlyAreRefused) {
  expect_runs({
      {{"locate", "request", "AAPL", "100"},
       1,
       "",
       "Locate request failed: HTTP error: Short locate not supported"},
      {{"locate", "accept", "900001", "--yes"},
       1,
       "",
       "Locate accept failed: HTTP error: Short locate not supported"},
      {{"locate", "decline", "900001"},
       1,
       "",
       "Locate decline failed: HTTP error: Short locate not supported"},
  });
  // The refused locate actions are journalled with the broker's error.
  std::ifstream journal(sandbox_->folder() / "quorvane" / "journal.jsonl");
  // The fixture's run() points XDG_STATE_HOME at the sandbox folder, which is why the journal is
  // found under it. A malformed line makes json::parse throw and fails the test.
  std::vector<json> lines;
  for (std::string line; std::getline(journal, line);) {
    lines.push_back(json::parse(line));
  }
  // One line for each command: a refused locate has no "sending" line before it, unlike a refused
  // cancel. The size must hold before the lines are indexed.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].at("broker"), "ibkr");
  // The fixture's config names no account, so this id comes from the gateway's scenario.
  EXPECT_EQ(lines[0].at("account"), "DU1234567");
  EXPECT_EQ(lines[0].at("action"), "locate-request");
  EXPECT_EQ(lines[0].at("parameters"), (json{{"symbol", "AAPL"}, {"quantity", 100}}));
  EXPECT_EQ(lines[2].at("action"), "locate-decline");
  for (const json& line : lines) {
    EXPECT_EQ(line.at("error"), "HTTP error: Short locate not supported");
    EXPECT_EQ(line.at("outcome"), "refused");
  }
}

TEST_F(IbkrLookupsCli, ReportsJsonDocumentsCarryTheAccountsSnapshot) {
  const ProcessResult accounts = run({"--json", "accounts"});
  ASSERT_EQ(accounts.exit_status, 0) << accounts.err;
  const json list = json::parse(accounts.out);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].at("id"), "DU1234567");
  // With no account in the config, the first one listed is the current one.
  EXPECT_EQ(list[0].at("current"), true);
  EXPECT_EQ(list[1].at("current"), false);
  EXPECT_EQ(list[1].at("paper_money"), false);

  const ProcessResult orders = run({"orders", "--json"});
  ASSERT_EQ(orders.exit_status, 0) << orders.err;
  const json order_list = json::parse(orders.out);
  ASSERT_EQ(order_list.size(), 1u);
  EXPECT_EQ(order_list[0].at("instrument"), "AAPL");
  EXPECT_EQ(order_list[0].at("limitPrice"), 165.0);
  // at() throws on a missing key, so "legs" has to be present with a null value, not left out.
  EXPECT_TRUE(order_list[0].at("legs").is_null());
}

}  // namespace
}  // namespace quorvane::testing
