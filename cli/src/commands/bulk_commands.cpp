// cancel --all and close --all: the plan listed and confirmed once, then run
// by the shared order path, each outcome printed and journalled as it is
// known.
#include <fmt/format.h>

#include <iostream>

#include "commands/command_waits.hpp"
#include "commands/order_commands.hpp"
#include "commands/order_sending.hpp"
#include "main/exit_status.hpp"
#include "orders/bulk_actions.hpp"
#include "orders/bulk_output.hpp"
#include "orders/order_output.hpp"
#include "terminal/interrupt_signals.hpp"
#include "terminal/progress_line.hpp"
#include "text/terminal_text.hpp"

namespace quorvane {

namespace {

using nlohmann::json;

// Both entry points build a plan for the current account from the state already held and pass it
// to run_plan, which lists it, asks for confirmation, attaches an event follower and only then
// starts run_bulk. While run_bulk works through the steps it calls back into CommandObserver,
// which journals each step and either prints its outcome or keeps it for the JSON document. The
// observer, the stop check and the final exit status all read the same caught_interrupt(), so they
// agree on whether a signal arrived.
std::string plural(std::size_t count, const char* one, const char* many) {
  return fmt::format("{} {}", count, count == 1 ? one : many);
}

// The listing on err: what will be cancelled, then what will be closed.
void list_plan(CommandContext& context, const BulkPlan& plan, const TradingAccount& account) {
  if (!plan.closes.empty()) {
    context.err << fmt::format("Close {}, {}:\n",
                               plural(plan.closes.size(), "position", "positions"),
                               account_text(account));
    for (const BulkStep& step : plan.closes) {
      // A step with a ticket is closed by a market order, so its side is shown; one without a
      // ticket is closed by its position id, which is shown instead.
      context.err << terminal_text(fmt::format(
                         "  {}{}", position_text(step),
                         step.ticket ? fmt::format(" ({} at market)",
                                                   step.ticket->side == "SELL" ? "sell" : "buy")
                                     : fmt::format(" (position {})", step.id)))
                  << '\n';
    }
  }
  // The cancels are listed last, so with closes above them the heading says they go first: two
  // closes and one order read "Close 2 positions, ..." and then "First cancel 1 working order,
  // ...".
  if (!plan.cancels.empty()) {
    context.err << fmt::format("{} {}, {}:\n", plan.closes.empty() ? "Cancel" : "First cancel",
                               plural(plan.cancels.size(), "working order", "working orders"),
                               account_text(account));
    for (const BulkStep& step : plan.cancels) {
      context.err << terminal_text(
                         fmt::format("  {}  {}", step.id,
                                     step.order ? order_description(*step.order) : step.symbol))
                  << '\n';
    }
  }
}

// As the single cancel and close say it: "Interrupted (SIGINT): the cancel of
// order 501001 was sent; outcome unknown — check `orders`."
std::string interrupted_line(const BulkStep& step, int interrupt) {
  const bool cancel = step.kind == BulkStep::Kind::Cancel;
  return fmt::format("Interrupted ({}): the {} was sent; outcome unknown — check `{}`.",
                     interrupt_name(interrupt),
                     cancel ? fmt::format("cancel of order {}", step.id)
                            : fmt::format("close of position {}", position_text(step)),
                     cancel ? "orders" : "positions");
}

class CommandObserver final : public BulkObserver {
 public:
  CommandObserver(CommandContext& context, std::chrono::milliseconds wait)
      : context_(context), wait_(wait) {}

  void sending(const BulkStep& step) override {
    // Written apart from the result entry, so a run that dies between the two still leaves a trace
    // of the step in the journal.
    context_.journal.append(bulk_journal_entry(step, "sending"));
  }

  // caught_interrupt() is 0 until a signal has been caught; any other value asks run_bulk to stop.
  bool stop_requested() const override { return caught_interrupt() != 0; }

  void finished(const BulkStep& step, const StepResult& result) override {
    JournalEntry entry = bulk_result_entry(step, result);
    const int interrupt = caught_interrupt();
    // The interrupt is named as the cause only for a step left unconfirmed. A step that was
    // confirmed or refused keeps its own result, even if a signal arrived in the meantime.
    if (interrupt != 0 && result.outcome == StepOutcome::Unconfirmed) {
      entry.error = fmt::format("interrupted by {}", interrupt_name(interrupt));
    }
    context_.journal.append(entry);
    // JSON output is a single document, so the rows are collected here and printed by run_plan at
    // the end; the early return keeps the plain lines out of it.
    if (context_.cli.json) {
      // Missing values become null rather than being left out, so each row has the same keys.
      results_.push_back({{"kind", step.kind == BulkStep::Kind::Cancel ? "cancel" : "close"},
                          {"id", step.id},
                          {"symbol", step.symbol},
                          {"order_id", result.order_id ? json(*result.order_id) : json(nullptr)},
                          {"status", result.status ? json(*result.status) : json(nullptr)},
                          {"reply", result.reply},
                          {"error", result.error ? json(*result.error) : json(nullptr)},
                          {"outcome", step_outcome_name(step, result.outcome)}});
      return;
    }
    const std::string line = interrupt != 0 && result.outcome == StepOutcome::Unconfirmed
                                 ? interrupted_line(step, interrupt)
                                 : bulk_outcome_line(step, result, wait_);
    context_.out << terminal_text(line) << '\n';
    // The next step may wait a long time for its confirmation, so the line is pushed out now even
    // when the output is a pipe or a file.
    context_.out.flush();
  }

  const json& results() const { return results_; }

 private:
  // Held by reference: the context must outlive the observer, as it does in run_plan.
  CommandContext& context_;
  std::chrono::milliseconds wait_;
  // Starts as an empty array because a default json value is null; a run stopped before its first
  // result then still prints [].
  json results_ = json::array();
};

// The order of the steps matters here: nothing is sent before the confirmation, and nothing before
// the follower is ready. The action name goes to the confirmation and the journal entry, and
// "nothing" is the message for an empty plan.
int run_plan(CommandContext& context, const TradingAccount& account, const BulkPlan& plan,
             const std::string& action, const char* nothing) {
  // An empty plan counts as success and asks for no confirmation. With JSON output a document is
  // still printed, so that a script has something to parse.
  if (plan.empty()) {
    context.err << nothing << '\n';
    if (context.cli.json) {
      print_result(context, "",
                   {{"account", account.id}, {"results", json::array()}, {"outcome", "nothing"}});
    }
    return kExitSuccess;
  }
  list_plan(context, plan, account);
  if (!confirmed(context, confirmation_request(context, account, account.id, "account id"),
                 {{"action", action}})) {
    return kExitFailure;
  }
  // The follower is made before the first request so that a confirmation arriving at once is not
  // missed. The entry stands for the command as a whole, hence its empty parameters; each step
  // gets its own entries from the observer.
  auto follower = follow_before_sending(
      context, action == "cancel-all" ? "Cancel" : "Close",
      JournalEntry{action, json::object(), std::nullopt, std::nullopt, std::nullopt, "sending"});
  if (!follower) {
    return kExitFailure;
  }
  // An interrupt from here on ends the waits and sends nothing more; what
  // was sent is told and journalled.
  const InterruptCatch interrupts;
  const std::chrono::milliseconds wait = context.cli.order.wait;
  CommandObserver observer(context, wait);
  // Lends the follower to run_bulk for one wait at a time. It captures the local follower by
  // reference, so it must not be kept after this function returns. The progress line lives only as
  // long as the wait, and so is gone before an outcome is printed.
  const FollowEvents follow = [&](EventFollower::Clock::time_point deadline,
                                  const EventWatcher& watcher) {
    const ProgressLine progress("Waiting for the confirmations");
    follower->follow_until(deadline, watcher);
  };
  // DXtrade cancels an order chain of the given account; Interactive Brokers
  // needs the order id alone.
  const std::string cancel_account =
      context.config.broker.broker_type == BrokerType::DxTrade ? account.id : std::string();
  const BulkSummary summary =
      run_bulk(*context.connection.broker, cancel_account, plan, follow, wait, observer);
  // The least certain result wins: 3 confirmed, 1 refused and 1 unconfirmed give "unknown", while
  // 3 confirmed and 1 refused give "partial". The exit status at the end follows the same order.
  const char* outcome = summary.unconfirmed > 0 ? "unknown"
                        : summary.refused > 0   ? "partial"
                                                : "done";
  if (context.cli.json) {
    print_result(context, "",
                 {{"account", account.id},
                  {"results", observer.results()},
                  {"confirmed", summary.confirmed},
                  {"refused", summary.refused},
                  {"unconfirmed", summary.unconfirmed},
                  {"outcome", outcome}});
  } else {
    // The totals go to err, which leaves out with just the outcome lines of the steps.
    context.err << fmt::format("{} confirmed, {} refused, {} not confirmed\n", summary.confirmed,
                               summary.refused, summary.unconfirmed);
  }
  // Checked after the summary is printed and ahead of the counts: an interrupted run exits with
  // the signal's status even if each step it sent was confirmed.
  if (const int interrupt = caught_interrupt(); interrupt != 0) {
    return interrupt_exit_status(interrupt);
  }
  return summary.unconfirmed > 0 ? kExitOutcomeUnknown
         : summary.refused > 0   ? kExitFailure
                                 : kExitSuccess;
}

}  // namespace

// The symbol from the command line is handed to the planner, which can narrow the orders by it;
// the account is worked out once and used for both the plan and the run.
int run_cancel_all(CommandContext& context) {
  const TradingAccount account = trading_account(context);
  return run_plan(context, account,
                  plan_cancel_all(context.connection.state, account.id, context.cli.only_symbol),
                  "cancel-all", "No working orders to cancel.");
}

// The broker type goes into the plan because the way to close a position depends on the broker. No
// symbol filter is passed, unlike in run_cancel_all.
int run_close_all(CommandContext& context) {
  const TradingAccount account = trading_account(context);
  return run_plan(
      context, account,
      plan_close_all(context.connection.state, account.id, context.config.broker.broker_type),
      "close-all", "No open positions to close.");
}

}  // namespace quorvane
