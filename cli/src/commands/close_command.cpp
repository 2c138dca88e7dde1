// close: DXtrade closes the position by its code; Interactive Brokers sends
// a market order for the other side of the position.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <variant>

#include "commands/command_waits.hpp"
#include "commands/order_commands.hpp"
#include "commands/order_sending.hpp"
#include "commands/received_parts.hpp"
#include "main/exit_status.hpp"
#include "orders/order_output.hpp"
#include "terminal/interrupt_signals.hpp"
#include "terminal/progress_line.hpp"
#include "text/case_mapping.hpp"
#include "text/terminal_text.hpp"

namespace quorvane {

namespace {

// A close first settles on exactly one position, by symbol and if need be by code, and gives up
// without sending when there is none or more than one. It then branches by broker: one path builds
// an opposite market order and leaves the rest to send_order, the other asks the broker to close
// by code and follows the stream itself. On the second path the broker's reply is not proof;
// success means a Positions event after which the code is no longer open. The code read here is
// empty when the key or its code is missing, and the lookup and the final check both compare
// against it.
std::string position_code(const Position& position) {
  return std::string(position.positionKey ? position.positionKey->positionCode.value_or("") : "");
}

// The positions of the current account in the symbol, narrowed to one code
// when the user named it.
std::vector<const Position*> positions_in(const BrokerState& state, const std::string& symbol,
                                          const std::optional<std::string>& code) {
  // The pointers lead into state.positions, so they hold only until that list changes.
  std::vector<const Position*> found;
  for (const Position& position : state.positions) {
    // The symbol is tested for presence before it is read, and compared without regard to ASCII
    // case, so "aapl" finds "AAPL". The code must match exactly.
    if (position.symbol && ascii_to_lower(*position.symbol) == ascii_to_lower(symbol) &&
        (!code || position_code(position) == *code)) {
      found.push_back(&position);
    }
  }
  return found;
}

// The position taken out of the state by the Positions events that follow.
bool is_gone(const BrokerState& state, const std::string& code) {
  // A position counts as gone when its code is no longer listed, or is listed with a zero or
  // missing quantity. A partial close does not count: a position cut from 100 to 40 is still open.
  return std::none_of(state.positions.begin(), state.positions.end(), [&](const Position& kept) {
    return position_code(kept) == code && kept.quantity.value_or(0) != 0;
  });
}

// The sign of the quantity gives the side and the ticket carries the size alone: a holding of 100
// becomes SELL 100, and a short of -50 becomes BUY 50.
int close_by_order(CommandContext& context, const Position& position) {
  const double quantity = position.quantity.value_or(0);
  OrderTicket ticket;
  ticket.symbol = position.symbol.value_or("");
  ticket.side = quantity > 0 ? "SELL" : "BUY";
  ticket.order_type = "MARKET";
  ticket.quantity = std::fabs(quantity);
  ticket.time_in_force = "DAY";
  // The action is named "close", so that the order is told apart from one the user entered as an
  // order.
  return send_order(context, ticket, "close", ticket_json(ticket));
}

int close_by_code(CommandContext& context, const Position& position) {
  // Code and symbol are copied out first, and the position is not read again once events are
  // followed, since those can change the list it belongs to.
  const std::string code = position_code(position);
  const std::string symbol(position.symbol.value_or(""));
  const TradingAccount account = trading_account(context);
  context.err << terminal_text(fmt::format("Close position {}: {} {}, {}", code,
                                           quantity_text(position.quantity.value_or(0)), symbol,
                                           account_text(account)))
              << '\n';
  JournalEntry entry{"close",      {{"position_code", code}, {"symbol", symbol}},
                     std::nullopt, std::nullopt,
                     std::nullopt, "sending"};
  // The user confirms with the symbol, not the position code, which appears in the summary above.
  if (!confirmed(context, confirmation_request(context, account, symbol, "symbol"),
                 entry.parameters)) {
    return kExitFailure;
  }
  // The follower has to be ready before the request, because the Positions event that proves the
  // close may come right after it.
  auto follower = follow_before_sending(context, "Close", entry);
  if (!follower) {
    return kExitFailure;
  }
  const InterruptCatch interrupts;
  // Journalled before the request goes out, so a close whose outcome is lost still leaves a
  // record; the same entry is appended again at the end with its outcome.
  context.journal.append(entry);
  auto reply = context.connection.broker->close_position(code, symbol);
  if (!reply) {
    return report_send_failure(context, entry,
                               {fmt::format("Position {} not closed", code),
                                fmt::format("Close of position {} sent, no answer", code),
                                "It may have taken effect: check `quorvane-cli positions`."},
                               reply.error());
  }
  entry.reply = *reply;
  const std::chrono::milliseconds wait = context.cli.order.wait;
  EventFollower::Outcome followed = EventFollower::Outcome::TimedOut;
  {
    const ProgressLine progress("Waiting for the confirmation");
    // The event type is tested as well as the state. Without it, some unrelated event could pass
    // for the confirmation when the code is already missing from the state.
    followed = follower->follow_until(
        EventFollower::Clock::now() + wait, [&](const BrokerEvent& event, const BrokerState& now) {
          return std::holds_alternative<event::Positions>(event) && is_gone(now, code);
        });
  }
  const bool closed = followed == EventFollower::Outcome::Done;
  // Only an interrupt that ended the wait counts. If the close was seen first, a signal caught
  // just afterwards changes neither the message nor the exit status.
  const int interrupt = followed == EventFollower::Outcome::Interrupted ? caught_interrupt() : 0;
  // A timeout and an interrupt are both journalled as "unknown", since the request was sent in
  // either case; the error field tells them apart.
  entry.outcome = closed ? "closed" : "unknown";
  if (interrupt != 0) {
    entry.error = fmt::format("interrupted by {}", interrupt_name(interrupt));
  }
  const std::string line =
      closed           ? fmt::format("Position {} in {} closed", code, symbol)
      : interrupt != 0 ? fmt::format(
                             "Interrupted ({}): the close of position {} in {} was sent; outcome "
                             "unknown — check `positions`.",
                             interrupt_name(interrupt), code, symbol)
                       : fmt::format(
                             "Close of position {} in {} requested; not confirmed within {}: "
                             "check `quorvane-cli positions`.",
                             code, symbol, seconds_text(wait));
  print_result(context, line,
               {{"account", account.id},
                {"position_code", code},
                {"symbol", symbol},
                {"reply", *reply},
                {"outcome", entry.outcome}});
  context.journal.append(entry);
  if (interrupt != 0) {
    return interrupt_exit_status(interrupt);
  }
  // Without a confirmation the exit status says that the outcome is unknown rather than that the
  // close failed, so a script should check the positions before it tries again.
  return closed ? kExitSuccess : kExitOutcomeUnknown;
}

}  // namespace

int run_close(CommandContext& context) {
  if (context.cli.all) {
    return run_close_all(context);
  }
  const std::string& symbol = context.cli.target;
  // Until the positions have been received an empty list proves nothing, and the lookup below
  // would wrongly report that there is no open position.
  if (!needed_parts_received(context.connection.state, {AccountPart::Positions}, context.output,
                             "not-sent")) {
    return kExitFailure;
  }
  const auto found = positions_in(context.connection.state, symbol, context.cli.position_code);
  if (found.empty()) {
    context.output.fail(context.cli.position_code ? fmt::format("No open position {} in {}.",
                                                                *context.cli.position_code, symbol)
                                                  : fmt::format("No open position in {}.", symbol),
                        "not-sent");
    return kExitFailure;
  }
  // The choice is left to the user rather than taking the first match. Each candidate is listed
  // with its code, the value to give to --position, and its quantity to tell them apart.
  if (found.size() > 1) {
    context.output.fail(fmt::format("Several positions in {}; choose one with --position:", symbol),
                        "not-sent");
    for (const Position* position : found) {
      context.err << fmt::format("  {}  {}\n", terminal_text(position_code(*position)),
                                 quantity_text(position->quantity.value_or(0)));
    }
    return kExitFailure;
  }
  // Exactly one position is left at this point, so front() is valid and is the one the user meant.
  if (context.config.broker.broker_type == BrokerType::Ibkr) {
    return close_by_order(context, *found.front());
  }
  return close_by_code(context, *found.front());
}

}  // namespace quorvane
