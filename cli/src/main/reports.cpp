/*
 * Formats the connected state as plain text: account status, positions, orders and the account
 * list. Each printer builds its whole report in one string and writes it to the stream at the end,
 * while the empty cases write a short sentence and return early. The tables share one header
 * helper, and text from the broker goes through terminal_text or text_or_unknown before it is laid
 * out.
 */
#include "main/reports.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/text_columns.hpp"
#include "text/terminal_text.hpp"

namespace quorvane {

namespace {

// Falls back from the symbol to the position code, then to "?". Only absence triggers the
// fallback: a symbol that is present but empty is used as it is.
std::string position_symbol(const Position& position) {
  if (position.symbol) {
    return terminal_text(*position.symbol);
  }
  if (position.positionKey && position.positionKey->positionCode) {
    return terminal_text(*position.positionKey->positionCode);
  }
  return "?";
}

// The first leg carries the quantity and price an order is shown with.
const OrderLeg* first_leg(const Order& order) {
  if (!order.legs || order.legs->empty()) {
    return nullptr;
  }
  return &order.legs->front();
}

// A table's header and rule, with room for its rows in one allocation: a row
// is as long as the header line unless a value overflows its column.
std::string table_header(std::string header, std::size_t rows) {
  // The size includes the line end. The positions header is 10+8+12+12 columns, 3 spaces and the
  // line end, 46 bytes, so its rule has 46 dashes. For 2 rows, 46 * 5 = 230 bytes are reserved and
  // 46 + 47 + 92 = 185 are used.
  const std::size_t row_bytes = header.size();
  header.reserve(row_bytes * (rows + 3));
  header += std::string(row_bytes, '-') + "\n";
  return header;
}

// An absent metric leaves its line out instead of showing a placeholder. Labels are padded by the
// caller to 17 characters, so that the 12-wide figures line up; a new label needs the same length.
void append_metric(std::string& report, std::string_view label,
                   const std::optional<double>& value) {
  if (value) {
    report += fmt::format("{}{}\n", label, align_right(fixed(value, 2), 12));
  }
}

}  // namespace

void print_status(const BrokerState& state, std::ostream& out) {
  std::string report = "=== Account Status ===\n";
  // Account and metrics are independent: either block can be missing, and the counts below are
  // printed regardless.
  if (const auto& account = state.current_account) {
    report += fmt::format("Account:  {} ({})\n", terminal_text(account->id),
                          text_or_unknown(account->name));
    // An account that does not say whether it is paper money is shown as Live; print_accounts does
    // the same.
    report +=
        fmt::format("Type:     {}\n", account->paper_money.value_or(false) ? "Paper" : "Live");
    if (account->currency) {
      report += fmt::format("Currency: {}\n", terminal_text(*account->currency));
    }
  }
  if (const auto& metrics = state.metrics) {
    report += "\n--- Metrics ---\n";
    append_metric(report, "Equity:          ", metrics->equity);
    append_metric(report, "Cash Balance:    ", metrics->cashWithoutLoan);
    append_metric(report, "Available Funds: ", metrics->availableFunds);
    append_metric(report, "Open P&L:        ", metrics->openPl);
    append_metric(report, "Initial Margin:  ", metrics->initialMargin);
  }
  report +=
      fmt::format("\nPositions: {}\nOrders:    {}\n", state.positions.size(), state.orders.size());
  out << report;
}

void print_positions(const BrokerState& state, std::ostream& out) {
  if (state.positions.empty()) {
    out << "No open positions.\n";
    return;
  }
  std::string report = table_header(
      fmt::format("{:<10} {:>8} {:>12} {:>12}\n", "Symbol", "Qty", "Cost", "Cost Basis"),
      state.positions.size());
  for (const Position& position : state.positions) {
    // The widths repeat those of the header above (10, 8, 12, 12) and must change together with
    // them.
    report += fmt::format("{} {} {} {}\n", align_left(position_symbol(position), 10),
                          align_right(fixed(position.quantity, 1), 8),
                          align_right(fixed(position.cost, 2), 12),
                          align_right(fixed(position.costBasis, 2), 12));
  }
  out << report;
}

// Has no text for an empty list: it then prints the header and rule alone. print_orders checks for
// that before calling.
void print_order_table(const std::vector<Order>& orders, std::ostream& out) {
  std::string report = table_header(fmt::format("{:<10} {:>6} {:>8} {:>8} {:>10} {:>10}\n",
                                                "Symbol", "Side", "Type", "Qty", "Price", "Status"),
                                    orders.size());
  for (const Order& order : orders) {
    // Orders without legs (those of Interactive Brokers) carry their own
    // quantity and limit price.
    const OrderLeg* leg = first_leg(order);
    // Quantity and price fall back separately: a leg with quantity 10 but no price, on an order
    // with limit price 172.5, shows 10.0 and 172.50.
    const std::optional<double> quantity = leg && leg->quantity ? leg->quantity : order.quantity;
    const std::optional<double> price = leg && leg->price ? leg->price : order.limitPrice;
    // The quantity keeps its sign here, so -5 shows as -5.0, where print_orders_long would show
    // 5.0.
    report += fmt::format("{} {} {} {} {} {}\n", align_left(text_or_unknown(order.instrument), 10),
                          align_right(text_or_unknown(order.side), 6),
                          align_right(text_or_unknown(order.type), 8),
                          align_right(fixed(quantity, 1), 8), align_right(fixed(price, 2), 10),
                          align_right(text_or_unknown(order.status), 10));
  }
  out << report;
}

void print_orders(const BrokerState& state, std::ostream& out) {
  if (state.orders.empty()) {
    out << "No pending orders.\n";
    return;
  }
  print_order_table(state.orders, out);
}

void print_accounts(const BrokerState& state, std::ostream& out) {
  std::string report = "=== Accounts ===\n";
  // Empty when there is no current account; an empty optional equals no id, so no line is then
  // marked.
  const std::optional<std::string> current_id = current_account_id(state);
  for (const Account& account : state.accounts) {
    std::vector<std::string> types;
    // Without asset types the joined list is empty and the line simply ends after Paper or Live,
    // plus the mark if it applies.
    if (account.trade_asset_types) {
      for (const std::string& type : *account.trade_asset_types) {
        types.push_back(terminal_text(type));
      }
    }
    report += fmt::format("  {} ({}) - {} {}{}\n", terminal_text(account.id),
                          text_or_unknown(account.name),
                          account.paper_money.value_or(false) ? "Paper" : "Live",
                          fmt::join(types, ", "), current_id == account.id ? " *" : "");
  }
  out << report;
}

}  // namespace quorvane
