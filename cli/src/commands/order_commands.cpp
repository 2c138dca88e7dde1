/*
 * Turns the order arguments of a buy or sell into a ticket and takes it one of two ways. The
 * ticket is first checked against what the broker offers, and a refusal there ends the run. A
 * preview then asks the broker for an estimate and journals it, while a real order is handed to
 * send_order, which confirms, sends and follows it.
 */
#include "commands/order_commands.hpp"

#include <fmt/format.h>

#include "commands/order_sending.hpp"
#include "main/exit_status.hpp"
#include "orders/order_output.hpp"
#include "text/terminal_text.hpp"

namespace quorvane {

namespace {

// The type follows from which prices were given, and a trail wins over a stop, a stop over a plain
// limit. A stop of 95 with a limit of 94 gives STOP_LIMIT, the stop alone STOP, and no price at
// all MARKET.
std::string order_type_of(const OrderArguments& order) {
  if (order.trail_amount || order.trail_percent) {
    return "TRAIL";
  }
  if (order.stop_price) {
    return order.limit_price ? "STOP_LIMIT" : "STOP";
  }
  return order.limit_price ? "LIMIT" : "MARKET";
}

// Every price is copied as given, including one the chosen type did not depend on, such as a limit
// beside a trail.
OrderTicket ticket_from(const OrderArguments& order, const std::string& side) {
  OrderTicket ticket;
  ticket.symbol = order.symbol;
  ticket.side = side;
  ticket.order_type = order_type_of(order);
  ticket.quantity = order.quantity;
  ticket.limit_price = order.limit_price;
  ticket.time_in_force = order.time_in_force;
  ticket.stop_price = order.stop_price;
  ticket.trail_amount = order.trail_amount;
  ticket.trail_percent = order.trail_percent;
  ticket.exits = {order.take_profit, order.stop_loss};
  return ticket;
}

// Sends nothing and so asks nothing.
int preview(CommandContext& context, const OrderTicket& ticket) {
  const TradingAccount account = trading_account(context);
  context.err << terminal_text(order_summary(ticket, account)) << '\n';
  auto previewed = context.connection.broker->preview_order(ticket);
  // Journalled once, after the answer; the outcome starts as "previewed" and is overwritten on
  // failure.
  JournalEntry entry{"preview",    ticket_json(ticket), std::nullopt,
                     std::nullopt, std::nullopt,        "previewed"};
  if (!previewed) {
    entry.error = previewed.error().display();
    entry.outcome = "refused";
    context.journal.append(entry);
    context.output.fail(fmt::format("Preview failed: {}", *entry.error));
    return kExitFailure;
  }
  // The broker's own reply is kept where there is one, otherwise the preview as JSON stands in for
  // it.
  entry.reply = previewed->reply ? *previewed->reply : preview_json(*previewed).dump();
  context.journal.append(entry);
  if (context.cli.json) {
    nlohmann::json document = preview_json(*previewed);
    document["account"] = account.id;
    print_result(context, "", document);
  } else {
    context.out << terminal_lines(preview_text(*previewed));
  }
  return kExitSuccess;
}

int run_order(CommandContext& context, const std::string& side) {
  const OrderTicket ticket = ticket_from(context.cli.order, side);
  // What the broker does not offer is said before anything is asked or sent.
  if (auto offered = context.connection.broker->check_ticket(ticket); !offered) {
    // The summary is printed here because this path ends before preview or send_order, which print
    // their own.
    context.err << terminal_text(order_summary(ticket, trading_account(context))) << '\n';
    context.output.fail(fmt::format("Order not sent: {}", offered.error().display()), "refused",
                        {{"request", ticket_json(ticket)}});
    return kExitFailure;
  }
  if (context.cli.order.preview) {
    return preview(context, ticket);
  }
  return send_order(context, ticket, "send", ticket_json(ticket));
}

}  // namespace

int run_buy(CommandContext& context) {
  return run_order(context, "BUY");
}

int run_sell(CommandContext& context) {
  return run_order(context, "SELL");
}

}  // namespace quorvane
