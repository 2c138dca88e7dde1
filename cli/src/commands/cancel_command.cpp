// cancel: the order chain (DXtrade) or order id (Interactive Brokers). When
// the broker's answer does not confirm it (DXtrade's never does), the stream
// is followed until the order shows it ended.
#include <fmt/format.h>

#include <algorithm>

#include "commands/command_waits.hpp"
#include "commands/order_commands.hpp"
#include "commands/order_sending.hpp"
#include "main/exit_status.hpp"
#include "orders/order_acknowledgement.hpp"
#include "orders/order_output.hpp"
#include "terminal/interrupt_signals.hpp"
#include "terminal/progress_line.hpp"
#include "text/terminal_text.hpp"

namespace quorvane {

namespace {

// A single cancel is described, confirmed, journalled as "sending" and sent, and whatever follows
// is reduced to one CancelVerdict that supplies the printed line, the JSON outcome, the journal
// outcome and the exit status. The stream follower must exist before the request goes out, or a
// quick end of the order could be missed. The snapshot lookup here accepts either the chain id or
// the order id and serves only the summary text, so an id it does not find is still sent to the
// broker. The pointer it returns points into state.orders and is good only until that list
// changes.
const Order* snapshot_order(const BrokerState& state, const std::string& id) {
  const auto found = std::find_if(
      state.orders.begin(), state.orders.end(),
      [&](const Order& order) { return order.orderChainId == id || order.orderId == id; });
  return found == state.orders.end() ? nullptr : &*found;
}

// An order missing from the snapshot is named by its id alone, without the description in
// brackets.
std::string cancel_summary(const BrokerState& state, const std::string& id,
                           const TradingAccount& account) {
  const Order* known = snapshot_order(state, id);
  return fmt::format("Cancel order {}{}, {}", id,
                     known ? fmt::format(" ({})", order_description(*known)) : std::string(),
                     account_text(account));
}

// One result in the forms its users need, built together so that the text, the journal and the
// exit status cannot disagree.
struct CancelVerdict {
  std::string outcome;  // for the journal and JSON
  std::string line;
  int exit_status;
};

// Shared by the two ways to a confirmed cancel: the broker's direct answer and a cancelled status
// seen on the stream.
CancelVerdict confirmed_cancel(const std::string& order_id) {
  return {"cancelled", fmt::format("Order {} cancelled (confirmed)", order_id), kExitSuccess};
}

// What the stream showed of the order after the cancel request.
CancelVerdict verdict_on(const std::string& order_id, const std::optional<Order>& ended,
                         std::chrono::milliseconds wait) {
  // An interrupt decides the verdict only while the end of the order is unseen. If the order had
  // already ended, its real status is reported below.
  if (const int interrupt = caught_interrupt(); interrupt != 0 && !ended) {
    return {"unknown",
            fmt::format("Interrupted ({}): the cancel of order {} was sent; outcome unknown — "
                        "check `orders`.",
                        interrupt_name(interrupt), order_id),
            interrupt_exit_status(interrupt)};
  }
  if (!ended) {
    return {"unknown",
            fmt::format("Cancel of order {} requested; not confirmed within {}: check "
                        "`quorvane-cli orders`.",
                        order_id, seconds_text(wait)),
            kExitOutcomeUnknown};
  }
  // An ended order need not be a cancelled one: it may have filled before the cancel reached it,
  // and that is reported as a failure along with the status it ended in.
  if (is_cancelled_status(ended->status)) {
    return confirmed_cancel(order_id);
  }
  return {"not-cancelled",
          fmt::format("Order {} not cancelled: it is {}", order_id, ended->status.value_or("?")),
          kExitFailure};
}

}  // namespace

int run_cancel(CommandContext& context) {
  if (context.cli.all) {
    return run_cancel_all(context);
  }
  const std::string& order_id = context.cli.target;
  const BrokerState& state = context.connection.state;
  const TradingAccount account = trading_account(context);
  context.err << terminal_text(cancel_summary(state, order_id, account)) << '\n';
  // This entry is journalled twice: as "sending" just before the request, and again at the end
  // with the reply and the outcome filled in.
  JournalEntry entry{"cancel", {{"order_id", order_id}}, order_id, std::nullopt, std::nullopt,
                     "sending"};
  if (!confirmed(context, confirmation_request(context, account, order_id, "order id"),
                 entry.parameters)) {
    return kExitFailure;
  }
  auto follower = follow_before_sending(context, "Cancel", entry);
  if (!follower) {
    return kExitFailure;
  }
  // Set up before the journal entry and the request, so that a signal during the wait is noted and
  // the outcome still gets printed and journalled.
  const InterruptCatch interrupts;
  context.journal.append(entry);
  // DXtrade cancels an order chain of the given account; Interactive Brokers
  // needs the order id alone.
  const std::string cancelled_for =
      context.config.broker.broker_type == BrokerType::DxTrade ? account.id : std::string();
  auto receipt = context.connection.broker->request_cancel(cancelled_for, order_id);
  if (!receipt) {
    // The first text is for a cancel that did not happen, the second for one that was sent but
    // left unanswered, where the order may be gone all the same.
    return report_send_failure(context, entry,
                               {fmt::format("Order {} not cancelled", order_id),
                                fmt::format("Cancel of order {} sent, no answer", order_id),
                                "It may have taken effect: check `quorvane-cli orders`."},
                               receipt.error());
  }
  entry.reply = receipt->reply;
  std::optional<Order> ended;
  // The lambda lets the verdict be const though it comes from two paths. It fills "ended" by
  // reference only on the path that waits, so a direct confirmation leaves it empty.
  const CancelVerdict verdict = [&] {
    if (receipt->confirmed == true) {
      return confirmed_cancel(order_id);
    }
    const std::chrono::milliseconds wait = context.cli.order.wait;
    {
      // The inner block ends the progress line before the verdict is put together and printed.
      const ProgressLine progress("Waiting for the confirmation");
      ended = await_final_status(follower->follow_events(), order_id,
                                 EventFollower::Clock::now() + wait);
    }
    return verdict_on(order_id, ended, wait);
  }();
  entry.outcome = verdict.outcome;
  // Recorded whatever the verdict, so an order seen to end despite the signal has both its real
  // outcome and the interrupt in the journal.
  if (const int interrupt = caught_interrupt(); interrupt != 0) {
    entry.error = fmt::format("interrupted by {}", interrupt_name(interrupt));
  }
  // A null status means that the order was not seen to end on the stream, which includes a cancel
  // the broker confirmed directly; an empty string means that it ended without a status.
  const nlohmann::json document = {
      {"account", account.id},
      {"order_id", order_id},
      {"status", ended ? nlohmann::json(ended->status.value_or("")) : nlohmann::json(nullptr)},
      {"reply", receipt->reply},
      {"outcome", verdict.outcome}};
  print_result(context, verdict.line, document);
  context.journal.append(entry);
  return verdict.exit_status;
}
}  // namespace quorvane
