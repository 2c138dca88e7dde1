// modify: the working order placed again under its id with the changes, on
// Interactive Brokers; DXtrade has no such request, and nothing is cancelled
// and placed anew in its place.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <variant>

#include "commands/command_waits.hpp"
#include "commands/order_commands.hpp"
#include "commands/order_sending.hpp"
#include "main/exit_status.hpp"
#include "orders/order_output.hpp"
#include "orders/order_status.hpp"
#include "output/record_json_output.hpp"
#include "terminal/interrupt_signals.hpp"
#include "terminal/progress_line.hpp"
#include "text/terminal_text.hpp"

namespace quorvane {

namespace {

using nlohmann::json;

// Collects the three optional values of the command line into the one change that the summary, the
// journal parameters, the request and the acknowledgement check all work from.
OrderChange change_of(const Cli& cli) {
  return OrderChange{cli.new_quantity, cli.new_limit_price, cli.new_stop_price};
}

// A value that is not known reads "?". A quantity loses its sign, so -10 is told as "10"; a price
// keeps it.
std::string old_text(std::optional<double> value, bool price) {
  if (!value) {
    return "?";
  }
  return price ? price_text(*value) : quantity_text(std::fabs(*value));
}

// "quantity 10 → 12, limit 165.00 → 166.00"
std::string change_text(const Order* known, const OrderChange& change) {
  // Only the fields being changed get a part. Without a known order every old value is "?", as in
  // "limit ? → 166.00", so the summary still says what is asked for.
  std::vector<std::string> parts;
  if (change.quantity) {
    parts.push_back(fmt::format("quantity {} → {}",
                                old_text(known ? order_quantity(*known) : std::nullopt, false),
                                quantity_text(*change.quantity)));
  }
  if (change.limit_price) {
    parts.push_back(fmt::format("limit {} → {}",
                                old_text(known ? known->limitPrice : std::nullopt, true),
                                price_text(*change.limit_price)));
  }
  if (change.stop_price) {
    parts.push_back(fmt::format("stop {} → {}",
                                old_text(known ? known->stopPrice : std::nullopt, true),
                                price_text(*change.stop_price)));
  }
  return fmt::format("{}", fmt::join(parts, ", "));
}

// A field the change leaves out matches whatever the order has; one it sets must be equal exactly,
// and an order without that value does not match. With limit 166 asked for, an order at 165 fails
// the test and one at 166 passes, whatever its quantity.
bool shows_change(const Order& order, const OrderChange& change) {
  return (!change.quantity || order_quantity(order) == change.quantity) &&
         (!change.limit_price || order.limitPrice == change.limit_price) &&
         (!change.stop_price || order.stopPrice == change.stop_price);
}

// Fields that are not being changed are left out rather than written as null. The same object
// serves the journal entry and the failure output, so both name the same request.
json change_json(const std::string& id, const OrderChange& change) {
  json parameters{{"order_id", id}};
  for (const auto& [name, value] :
       {std::pair{"quantity", change.quantity}, std::pair{"limit_price", change.limit_price},
        std::pair{"stop_price", change.stop_price}}) {
    if (value) {
      parameters[name] = *value;
    }
  }
  return parameters;
}

}  // namespace

// Tells the change, has it confirmed, starts the follower, journals "sending", sends, then waits
// for an order event or a refusal to settle the outcome. The order of these steps matters: nothing
// is journalled before the user agrees, and nothing is sent before the follower runs and the
// "sending" line is written.
int run_modify(CommandContext& context) {
  const std::string& id = context.cli.target;
  const OrderChange change = change_of(context.cli);
  BrokerState& state = context.connection.state;
  const auto found = std::find_if(state.orders.begin(), state.orders.end(),
                                  [&](const Order& order) { return order.orderId == id; });
  // An id that is not among the orders held here does not stop the command; the request still goes
  // out and only the summary is poorer. The pointer reaches into state.orders and is read only for
  // that summary, before events are followed.
  const Order* known = found == state.orders.end() ? nullptr : &*found;
  const TradingAccount account = trading_account(context);
  context.err << terminal_text(
                     fmt::format("Modify order {}{}: {}, {}", id,
                                 known ? fmt::format(" ({})", order_description(*known)) : "",
                                 change_text(known, change), account_text(account)))
              << '\n';
  if (context.config.broker.broker_type == BrokerType::DxTrade) {
    // Refused by the connector without a request.
    auto refused = context.connection.broker->modify_order(id, change);
    context.output.fail(fmt::format("Order {} not changed: {}", id,
                                    refused ? "no change was made" : refused.error().display()),
                        "refused", {{"request", change_json(id, change)}});
    return kExitFailure;
  }
  if (!confirmed(context, confirmation_request(context, account, id, "order id"),
                 change_json(id, change))) {
    return kExitFailure;
  }
  // The entry is appended twice, now as "sending" and later with its outcome, so a run that ends
  // in between still leaves a trace of the request.
  JournalEntry entry{"modify", change_json(id, change), id, std::nullopt, std::nullopt, "sending"};
  auto follower = follow_before_sending(context, "Change", entry);
  if (!follower) {
    return kExitFailure;
  }
  // An interrupt from here on ends the wait; the change is told and journalled.
  const InterruptCatch interrupts;
  context.journal.append(entry);
  Broker& broker = *context.connection.broker;
  auto receipt = broker.modify_order(id, change);
  if (!receipt) {
    const int status =
        report_send_failure(context, entry,
                            {fmt::format("Order {} not changed", id),
                             fmt::format("Change of order {} sent, no answer", id),
                             "It may have taken effect: check `quorvane-cli orders`."},
                            receipt.error());
    // The failure is told and journalled first; a caught interrupt then changes only the exit
    // status.
    return caught_interrupt() != 0 ? interrupt_exit_status(caught_interrupt()) : status;
  }
  entry.reply = receipt->reply;
  // The order as TWS shows it with the change, or TWS's refusal of it.
  std::optional<Order> changed;
  const std::chrono::milliseconds wait = context.cli.order.wait;
  {
    const ProgressLine progress("Waiting for the acknowledgement");
    // Events about other orders, and events that still show the old values, are passed over. The
    // wait ends when the order shows the change, when it reaches a final state, or when a refusal
    // for the id is found. An order that is final at its old limit of 165 ends the wait too, but
    // does not count as changed.
    follower->follow_until(
        EventFollower::Clock::now() + wait, [&](const BrokerEvent& event, const BrokerState&) {
          if (const auto* orders = std::get_if<event::Orders>(&event)) {
            for (const Order& order : orders->orders) {
              if (order.orderId == id && (shows_change(order, change) || is_final_order(order))) {
                changed = order;
              }
            }
          }
          return changed.has_value() || broker.order_refusal(id).has_value();
        });
  }
  // Asked again after the wait, so that a refusal counts even when the time ran out or an
  // interrupt ended the wait.
  const std::optional<std::string> refusal = broker.order_refusal(id);
  // A refusal outweighs an order that seems to show the change. With neither, the outcome is
  // "unknown", which includes an order that became final without the change.
  const bool applied = changed && shows_change(*changed, change) && !refusal;
  entry.outcome = applied ? "modified" : refusal ? "refused" : "unknown";
  entry.error = refusal;
  // Read once, so that the journal, the printed line and the exit status agree about the
  // interrupt.
  const int interrupt = caught_interrupt();
  // An interrupt is recorded as the error only when the outcome is still open; a change already
  // seen or refused keeps its own result.
  if (interrupt != 0 && !applied && !refusal) {
    entry.error = fmt::format("interrupted by {}", interrupt_name(interrupt));
  }
  const std::string line =
      interrupt != 0 && !applied && !refusal
          ? fmt::format(
                "Interrupted ({}): the change of order {} was sent; outcome unknown — "
                "check `orders`.",
                interrupt_name(interrupt), id)
      : applied ? fmt::format("Order {} {}: {}", id, changed->status.value_or("?"),
                              order_description(*changed))
      : refusal ? fmt::format("Order {} not changed: {}", id, *refusal)
                : fmt::format(
                      "Change of order {} sent; not confirmed within {}: check "
                      "`quorvane-cli orders`.",
                      id, seconds_text(wait));
  // The status is null when no matching order arrived, and an empty string when one arrived
  // without a status.
  json document{{"account", account.id},
                {"order_id", id},
                {"status", changed ? json(changed->status.value_or("")) : json(nullptr)},
                {"reply", receipt->reply},
                {"reason", refusal ? json(*refusal) : json(nullptr)},
                {"outcome", entry.outcome}};
  // Added only for an applied change, so a final order that lacks it gives its status but not its
  // record.
  if (applied) {
    document["order"] = *changed;
  }
  print_result(context, line, document);
  context.journal.append(entry);
  // The interrupt decides the exit status even when the change was applied; the line and the
  // journal still tell the real outcome.
  if (interrupt != 0) {
    return interrupt_exit_status(interrupt);
  }
  return applied ? kExitSuccess : refusal ? kExitFailure : kExitOutcomeUnknown;
}

}  // namespace quorvane
