/*
 * Draws whole screens from a fixed account and compares them with stored text files. The fixture
 * fills a BrokerState and a ViewModel, a test adjusts them, and lay_out turns both into a Screen
 * for a given size and time. expect_golden compares the dump with its file or, on request,
 * rewrites the file. Because the time is passed in, quote and message ages come out the same on
 * every run.
 */
#include "view/screen_layout.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quorvane::tui {
namespace {

constexpr std::int64_t kNow = 1'767'395'101'000;  // 2027-01-02 23:05:01 UTC

// An account with a long and a short, a working order beside a filled one,
// and a watch list with a fresh quote, a stale one and none.
struct Fixture {
  BrokerState state = new_state();
  ViewModel model;

  Fixture() {
    Account account;
    account.id = "DXP-1001";
    account.paper_money = true;
    state.accounts = {account};
    state.current_account = account;
    AccountMetrics metrics;
    metrics.equity = 101234.5;
    metrics.cashWithoutLoan = 50000;
    metrics.availableFunds = 90000.25;
    metrics.openPl = -112.5;
    metrics.dayNetPl = 37;
    metrics.initialMargin = 1500;
    state.metrics = metrics;
    Position aapl;
    aapl.symbol = "AAPL";
    aapl.quantity = 100;
    aapl.costBasis = 189.5;
    Position tsla;
    tsla.symbol = "TSLA";
    tsla.quantity = -20;
    tsla.costBasis = 421;
    state.positions = {aapl, tsla};
    Order working;
    working.orderId = "5001";
    working.instrument = "MSFT";
    working.side = "BUY";
    working.type = "LIMIT";
    working.status = "WORKING";
    working.quantity = 10;
    working.filledQuantity = 0;
    working.limitPrice = 410.5;
    working.createdTime = kNow - 125000;
    // Times are set back from kNow, so this order is always 125 seconds old when drawn.
    Order filled = working;
    // Copied after the other fields are set, so the two orders differ only in id and status.
    filled.orderId = "5000";
    filled.status = "FILLED";
    state.orders = {working, filled};

    model.broker = "dxtrade";
    model.account_id = "DXP-1001";
    model.live = false;
    model.connected = true;
    model.watch_list = {"AAPL", "TSLA", "MSFT"};
    Quote aapl_quote{187.4, 187.45, 187.42, std::nullopt, "AAPL"};
    aapl_quote.bid_size = 300;
    aapl_quote.ask_size = 1200;
    aapl_quote.previous_close = 185.1;
    model.quotes["AAPL"] = SeenQuote{aapl_quote, kNow - 2000};
    Quote tsla_quote{420.1, 420.3, 420.2, std::nullopt, "TSLA"};
    tsla_quote.delayed = true;
    tsla_quote.previous_close = 425;
    // MSFT gets a failure text and no quote, which is the watch row without prices.
    model.quote_failures["MSFT"] = "no market data for MSFT: not subscribed";
    model.quotes["TSLA"] = SeenQuote{tsla_quote, kNow - 45000};
    add_message(model, kNow - 60000, MessageKind::Warning,
                "Hotkey Shift+1 (limit_buy) ignored: write the character Shift types");
    add_message(model, kNow - 3000, MessageKind::Good, "Order 5002 FILLED 1 AAPL @ 187.45");
    model.bindings = bind_hotkeys(default_hotkeys());
  }
};

// A file that cannot be opened reads as an empty string, so a missing golden shows up as a
// mismatch with the full screen printed.
std::string golden(const std::string& name) {
  std::ifstream file(std::string(QUORVANE_GOLDEN_DIR) + "/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// QUORVANE_UPDATE_GOLDEN=1 writes the screens instead, for review in the diff.
void expect_golden(const Screen& screen, const std::string& name) {
  const std::string dump = screen.dump();
  // Only the presence of the variable counts, not its value. In this mode the file is overwritten
  // and nothing is compared.
  if (std::getenv("QUORVANE_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(std::string(QUORVANE_GOLDEN_DIR) + "/" + name) << dump;
    return;
  }
  EXPECT_EQ(dump, golden(name)) << "screen " << name << " as drawn:\n" << dump;
}

// The size is given as rows then columns, {24, 80}, while the file names put the width first.
TEST(ScreenLayoutTest, TheAccountAt80x24) {
  const Fixture fixture;
  expect_golden(lay_out(fixture.state, fixture.model, {24, 80}, kNow), "account_80x24.txt");
}

TEST(ScreenLayoutTest, TheAccountAt120x40) {
  Fixture fixture;
  fixture.model.pane = Pane::Watch;
  // The index counts from zero, so this selects TSLA, the second symbol.
  fixture.model.selected = 1;
  expect_golden(lay_out(fixture.state, fixture.model, {40, 120}, kNow), "account_120x40.txt");
}

TEST(ScreenLayoutTest, ALiveArmedAccountThatLostItsConnection) {
  Fixture fixture;
  fixture.model.live = true;
  fixture.model.armed = true;
  fixture.model.connected = false;
  fixture.model.connection_note = "Reconnecting in 4 s";
  // The text typed so far is only the beginning of the account id DXP-1001, so the prompt is drawn
  // half filled.
  fixture.model.prompt = Prompt{Prompt::Purpose::ArmLiveAccount, "DXP-10"};
  fixture.state.metrics.reset();
  expect_golden(lay_out(fixture.state, fixture.model, {24, 80}, kNow), "live_80x24.txt");
}

TEST(ScreenLayoutTest, TheKeysScreen) {
  Fixture fixture;
  fixture.model.help = true;
  // Replaces the default hotkeys with two that bind and one that is refused, so the screen has
  // both bound keys and a problem to show.
  fixture.model.bindings = bind_hotkeys({{"Shift+!", "limit_buy", 1.0, std::nullopt},
                                         {"Alt+1", "limit_sell", 1.0, 0.05},
                                         {"Shift+1", "limit_buy", 1.0, std::nullopt}});
  expect_golden(lay_out(fixture.state, fixture.model, {24, 80}, kNow), "keys_80x24.txt");
}

// 70 columns are enough but 15 rows are one too few. The message takes 48 of the 70 columns,
// leaving 11 blanks on each side, and sits on row 7, the middle one. At the minimum of 60x16 the
// normal view must come back, recognised by the broker name at the top.
TEST(ScreenLayoutTest, ATerminalTooSmallSaysSo) {
  const Fixture fixture;
  const Screen screen = lay_out(fixture.state, fixture.model, {15, 70}, kNow);
  EXPECT_EQ(utf8_text(screen.row_text(7)),
            "           Terminal too small (70x15): the view needs 60x16           ");
  for (const int rows : {16, 24}) {
    const Screen fits = lay_out(fixture.state, fixture.model, {rows, 60}, kNow);
    EXPECT_EQ(utf8_text(fits.row_text(0)).substr(0, 9), " dxtrade ");
  }
}

// With 30 symbols added to the fixture's three, the list is longer than the 24 rows, so the last
// one, S29, is visible only if the list scrolls to the selection.
TEST(ScreenLayoutTest, TheSelectionScrollsIntoSight) {
  Fixture fixture;
  for (int i = 0; i < 30; ++i) {
    fixture.model.watch_list.push_back("S" + std::to_string(i));
  }
  fixture.model.pane = Pane::Watch;
  fixture.model.selected = fixture.model.watch_list.size() - 1;
  const Screen screen = lay_out(fixture.state, fixture.model, {24, 80}, kNow);
  // Without this flag the test would pass when no row shows S29, as the style check inside the
  // loop would never run.
  bool shown = false;
  for (int row = 0; row < 24; ++row) {
    if (utf8_text(screen.row_text(row)).starts_with(" S29 ")) {
      shown = true;
      // Column 0 is a blank, so the style is read at column 1, where the symbol begins.
      EXPECT_EQ(screen.row_styles(row)[1], Style::Selected);
    }
  }
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace quorvane::tui
