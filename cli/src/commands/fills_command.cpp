/*
 * Fetches the account's executions since the start of the current New York day and shows them as a
 * table, or as one document with --json. A broker that does not offer fills is turned away by name
 * before the day is worked out or a request is sent. Each failure is reported through the output
 * and ends with the failure status.
 */
#include "commands/fills_command.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "dxtrade/push/epoch_time_text.hpp"
#include "main/exit_status.hpp"
#include "output/record_json_output.hpp"
#include "output/text_columns.hpp"
#include "text/terminal_text.hpp"
#include "time/new_york_day.hpp"

namespace quorvane {

namespace {

// An absent amount becomes "-", which keeps it apart from a real zero.
std::string money_text(const std::optional<double>& value) {
  return value ? fixed(value, 2) : "-";
}

void print_fills(const std::vector<Fill>& fills, std::ostream& out) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(fills.size());
  for (const Fill& fill : fills) {
    rows.push_back({fill.time ? format_epoch_ms(*fill.time) : "?", terminal_text(fill.symbol),
                    fill.side, fixed(fill.quantity, 1), fixed(fill.price, 2),
                    money_text(fill.commission), money_text(fill.realized_pnl), fill.order_id});
  }
  out << text_table(
      {"Time", "Symbol", "Side", "Quantity", "Price", "Commission", "Realized P&L", "Order id"},
      rows);
}

}  // namespace

int run_fills(CommandContext& context) {
  Broker& broker = *context.connection.broker;
  if (broker.broker_name() == "dxtrade") {
    context.output.fail("Fills are offered on Interactive Brokers only.");
    return kExitFailure;
  }
  auto day = current_new_york_day_window();
  if (!day) {
    context.output.fail(day.error().message());
    return kExitFailure;
  }
  auto fills = broker.fetch_fills(day->from_ms);
  if (!fills) {
    context.output.fail(fmt::format("Fills request failed: {}", fills.error().display()));
    return kExitFailure;
  }
  // JSON is tested before emptiness, so a day without fills still yields a document and not the
  // sentence.
  if (context.cli.json) {
    context.output.write_document(*fills);
  } else if (fills->empty()) {
    context.out << "No fills today.\n";
  } else {
    print_fills(*fills, context.out);
  }
  return kExitSuccess;
}

}  // namespace quorvane
