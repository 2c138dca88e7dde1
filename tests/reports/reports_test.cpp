/*
 * Pins the exact text that the status, positions, orders and accounts reports write for a given
 * broker state. Small builders make accounts, positions, orders and legs from optional values, so
 * a case can leave a field unset and show what is printed in its place. One table holds the cases;
 * the loop at the end gives each case a fresh state, lets it fill that state, prints the report
 * into a string and compares the whole text. Column widths, rounding and trailing spaces are
 * therefore part of the contract, and a change to a report's layout has to be repeated here.
 */
#include "main/reports.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace quorvane {
namespace {

using Report = std::function<void(const BrokerState&, std::ostream&)>;

std::string printed(const Report& report, const BrokerState& state) {
  std::ostringstream out;
  report(state, out);
  return out.str();
}

// Fields without a parameter, such as the currency, keep their defaults; a case that needs them
// sets them afterwards.
Account account(std::string id, std::optional<std::string> name, std::optional<bool> paper,
                std::optional<std::vector<std::string>> types = std::nullopt) {
  Account out;
  out.id = std::move(id);
  out.name = std::move(name);
  out.paper_money = paper;
  out.trade_asset_types = std::move(types);
  return out;
}

// The symbol and the key are separate arguments because the report falls back from the first to
// the second.
Position position(std::optional<std::string> symbol, std::optional<PositionKey> key,
                  std::optional<double> quantity, std::optional<double> cost,
                  std::optional<double> cost_basis) {
  Position out;
  out.symbol = std::move(symbol);
  out.positionKey = std::move(key);
  out.quantity = quantity;
  out.cost = cost;
  out.costBasis = cost_basis;
  return out;
}

// An order without legs (nullopt) and one with an empty list of legs stay different here, and the
// table uses both.
Order order(std::optional<std::string> instrument, std::optional<std::string> side,
            std::optional<std::string> type, std::optional<std::string> status,
            std::optional<std::vector<OrderLeg>> legs,
            std::optional<double> quantity = std::nullopt,
            std::optional<double> limit_price = std::nullopt) {
  Order out;
  out.instrument = std::move(instrument);
  out.side = std::move(side);
  out.type = std::move(type);
  out.status = std::move(status);
  out.legs = std::move(legs);
  out.quantity = quantity;
  out.limitPrice = limit_price;
  return out;
}

OrderLeg leg(std::optional<double> quantity, std::optional<double> price) {
  OrderLeg out;
  out.quantity = quantity;
  out.price = price;
  return out;
}

// One row of the table. The name shows up only in the trace of a failed comparison; expected is
// the whole output, down to the last newline.
struct ReportCase {
  std::string name;
  Report report;
  std::function<void(BrokerState&)> fill;  // applied to a fresh state
  std::string expected;
};

// For cases that want the state just as new_state() returns it.
void nothing(BrokerState&) {}

TEST(ReportsTest, PrintTheStateWithExactLayout) {
  const std::vector<ReportCase> cases = {
      {"status of an empty state", print_status, nothing,
       "=== Account Status ===\n"
       "\n"
       "Positions: 0\n"
       "Orders:    0\n"},
      {"status with account and all shown metrics", print_status,
       [](BrokerState& s) {
         s.current_account = account("1234", "ACC-1", true);
         s.current_account->currency = "USD";
         AccountMetrics metrics;
         metrics.equity = 1234.5;
         // This is the value expected on the "Cash Balance" line.
         metrics.cashWithoutLoan = -250;
         metrics.availableFunds = 0.5;
         metrics.openPl = -12.5;
         // Amounts are right-aligned in 12 characters after a 17-character label column. This one
         // needs 15 characters, so it is printed in full and its line runs three characters past
         // the others.
         metrics.initialMargin = 123456789012.5;
         // Set although no line is expected for it: the status report leaves this metric out.
         metrics.netLiquidation = 7;
         s.metrics = metrics;
         // Default elements are enough, since only the two counts are expected in the text.
         s.positions.resize(3);
         s.orders.resize(12);
       },
       "=== Account Status ===\n"
       "Account:  1234 (ACC-1)\n"
       "Type:     Paper\n"
       "Currency: USD\n"
       "\n"
       "--- Metrics ---\n"
       "Equity:               1234.50\n"
       "Cash Balance:         -250.00\n"
       "Available Funds:         0.50\n"
       "Open P&L:              -12.50\n"
       "Initial Margin:  123456789012.50\n"
       "\n"
       "Positions: 3\n"
       "Orders:    12\n"},
      {"status with unnamed live account and no shown metrics", print_status,
       [](BrokerState& s) {
         // With no name a "?" is printed, an unset paper flag reads as Live, and the Currency line
         // is dropped because no currency is set.
         s.current_account = account("77", std::nullopt, std::nullopt);
         AccountMetrics metrics;
         // Neither of these two metrics is displayed, yet the Metrics heading is still expected:
         // it depends on metrics being present, not on a line to print.
         metrics.netLiquidation = 7;
         metrics.stockBuyingPower = 8;
         s.metrics = metrics;
       },
       "=== Account Status ===\n"
       "Account:  77 (?)\n"
       "Type:     Live\n"
       "\n"
       "--- Metrics ---\n"
       "\n"
       "Positions: 0\n"
       "Orders:    0\n"},
      {"status with metrics but no current account", print_status,
       [](BrokerState& s) {
         // Metrics don't need a current account; only the account block is missing from the
         // output.
         s.metrics = AccountMetrics{};
         s.metrics->equity = 1;
       },
       "=== Account Status ===\n"
       "\n"
       "--- Metrics ---\n"
       "Equity:                  1.00\n"
       "\n"
       "Positions: 0\n"
       "Orders:    0\n"},
      {"no positions", print_positions, nothing, "No open positions.\n"},
      {"positions with fallbacks, long and non-ASCII symbols", print_positions,
       [](BrokerState& s) {
         // Without a symbol the row shows the second part of the key, "POS-7", and when that is
         // missing too a "?", never the "7" or "8" in front. Missing numbers print as zero. A long
         // symbol is not cut but pushes its row to the right. The last symbol has three characters
         // in nine bytes and is padded as three: 3 + 13 spaces + "3.0" ends in column 19, just as
         // the AAPL quantity does.
         s.positions = {
             position("AAPL", std::nullopt, -100, 1500, 15),
             position(std::nullopt, PositionKey{"7", "POS-7"}, 2.3, std::nullopt, 0.005),
             position(std::nullopt, PositionKey{"8", std::nullopt}, std::nullopt, 1, 1),
             position(std::nullopt, std::nullopt, 1, 1, 1),
             position("VERYLONGSYMBOL", std::nullopt, 123456789, 1, 1),
             position("\xE6\x97\xA5\xE6\x9C\xAC\xE6\xA0\xAA", std::nullopt, 3, 4, 5),
         };
       },
       "Symbol          Qty         Cost   Cost Basis\n"
       "----------------------------------------------\n"
       "AAPL         -100.0      1500.00        15.00\n"
       "POS-7           2.3         0.00         0.01\n"
       "?               0.0         1.00         1.00\n"
       "?               1.0         1.00         1.00\n"
       "VERYLONGSYMBOL 123456789.0         1.00         1.00\n"
       "\xE6\x97\xA5\xE6\x9C\xAC\xE6\xA0\xAA"
       "             3.0         4.00         5.00\n"},
      {"no orders", print_orders, nothing, "No pending orders.\n"},
      {"orders take quantity and price from the first leg, else from the order itself",
       print_orders,
       [](BrokerState& s) {
         // The fallback works field by field. AAPL uses its first leg (10 and 150.256, printed as
         // 150.26) and ignores both the second leg and the 999s. MSFT has no legs and IBM an empty
         // list, so both use the order's own values. TSLA takes the price 5 from its leg but the
         // quantity 7 from the order, as the leg has none. BRK.B shows that a leg price of 0
         // counts as a value: otherwise 999 would appear.
         s.orders = {
             order("AAPL", "BUY", "LIMIT", "WORKING", std::vector{leg(10, 150.256), leg(1, 1)}, 999,
                   999),
             order("MSFT", "SELL", "MARKET", "FILLED", std::nullopt, 30, std::nullopt),
             order("IBM", "BUY", "STOP_LIMIT", "PENDING", std::vector<OrderLeg>{}, 5, 139.5),
             order("TSLA", "SELL", "STOP", "CANCELLED", std::vector{leg(std::nullopt, 5)}, 7, 999),
             order(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt),
             order("BRK.B", "BUY", "PLATFORM_OWN_TYPE", "PARTIALLY_FILLED", std::vector{leg(-3, 0)},
                   999, 999),
         };
       },
       "Symbol       Side     Type      Qty      Price     Status\n"
       "----------------------------------------------------------\n"
       "AAPL          BUY    LIMIT     10.0     150.26    WORKING\n"
       "MSFT         SELL   MARKET     30.0       0.00     FILLED\n"
       "IBM           BUY STOP_LIMIT      5.0     139.50    PENDING\n"
       "TSLA         SELL     STOP      7.0       5.00  CANCELLED\n"
       "?               ?        ?      0.0       0.00          ?\n"
       "BRK.B         BUY PLATFORM_OWN_TYPE     -3.0       0.00 PARTIALLY_FILLED\n"},
      {"accounts heading only", print_accounts, nothing, "=== Accounts ===\n"},
      {"accounts with the current one marked", print_accounts,
       [](BrokerState& s) {
         // Asset types are joined with a comma; an unset list and an empty one both leave just the
         // space after "Live". The current account below is built without types and its row still
         // gets the star, so the two objects need not be equal in every field.
         s.accounts = {account("1", "ACC-1", true, std::vector<std::string>{"STOCK", "OPTION"}),
                       account("2", std::nullopt, std::nullopt),
                       account("3", "ACC-3", false, std::vector<std::string>{})};
         s.current_account = account("1", "ACC-1", true);
       },
       "=== Accounts ===\n"
       "  1 (ACC-1) - Paper STOCK, OPTION *\n"
       "  2 (?) - Live \n"
       "  3 (ACC-3) - Live \n"},
      {"accounts without a current one carry no marker", print_accounts,
       [](BrokerState& s) {
         s.accounts = {account("1", "ACC-1", true, std::vector<std::string>{"STOCK"})};
       },
       "=== Accounts ===\n"
       "  1 (ACC-1) - Paper STOCK\n"},
  };
  for (const ReportCase& test_case : cases) {
    // All rows share one EXPECT_EQ, so the name is needed to tell which case failed.
    SCOPED_TRACE(test_case.name);
    // A new state for each row keeps what one case filled in out of the next.
    BrokerState state = new_state();
    test_case.fill(state);
    EXPECT_EQ(printed(test_case.report, state), test_case.expected);
  }
}

}  // namespace
}  // namespace quorvane
