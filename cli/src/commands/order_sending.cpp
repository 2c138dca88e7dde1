/*
 * Carries an order from its summary to its exit status, and holds the steps that other commands
 * share with it. send_order asks for confirmation, starts the event follower and passes both the
 * journal entry and an observer to submit_and_follow. The observer shows progress, reports
 * interrupts and turns the final result into output and a status. Failures before sending are told
 * and journalled here, and take the "not-sent" outcome when the follower cannot start.
 */
#include "commands/order_sending.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <iostream>
#include <optional>

#include "main/exit_status.hpp"
#include "orders/order_acknowledgement.hpp"
#include "orders/order_output.hpp"
#include "orders/order_submission.hpp"
#include "terminal/interrupt_signals.hpp"
#include "terminal/progress_line.hpp"
#include "text/terminal_text.hpp"

namespace quorvane {

namespace {

// A working or cancelled order is a success as much as a filled one, since the broker's answer is
// known; only a rejection or an unknown outcome gives another status.
int exit_status_of(OrderOutcome outcome) {
  switch (outcome) {
    case OrderOutcome::Rejected:
      return kExitFailure;
    case OrderOutcome::Unknown:
      return kExitOutcomeUnknown;
    case OrderOutcome::Filled:
    case OrderOutcome::Working:
    case OrderOutcome::Cancelled:
      break;
  }
  return kExitSuccess;
}

}  // namespace

TradingAccount trading_account(const CommandContext& context) {
  return trading_account(context.connection.state, *context.connection.broker);
}

ConfirmationRequest confirmation_request(const CommandContext& context,
                                         const TradingAccount& account, std::string word,
                                         std::string word_name) {
  // The terminal test is made on standard input, the stream that confirmed() reads the answer
  // from.
  return ConfirmationRequest{context.cli.yes, ::isatty(STDIN_FILENO) == 1, account.live, account.id,
                             std::move(word), std::move(word_name)};
}

std::optional<EventFollower> follow_before_sending(CommandContext& context, const std::string& what,
                                                   const JournalEntry& entry) {
  auto follower = EventFollower::start(context.connection);
  if (follower) {
    return std::move(*follower);
  }
  const std::string error = follower.error().display();
  context.output.fail(fmt::format("{} not sent: {}", what, error), "not-sent",
                      {{"request", entry.parameters}});
  // A copy is changed, so the caller's entry still says "sending". The caller returns without
  // appending it, which leaves this as the action's one journal line.
  JournalEntry not_sent = entry;
  not_sent.error = error;
  not_sent.outcome = "not-sent";
  context.journal.append(not_sent);
  return std::nullopt;
}

// entry.error must be set, since both texts dereference it. It writes nothing to the journal.
int tell_send_failure(CommandContext& context, const JournalEntry& entry,
                      const SendFailureText& text, const BrokerError& error) {
  context.output.fail(error.unanswered()
                          ? fmt::format("{}: {}. {}", text.unanswered, *entry.error, text.advice)
                          : fmt::format("{}: {}", text.refused, *entry.error),
                      entry.outcome, {{"request", entry.parameters}});
  return error.unanswered() ? kExitOutcomeUnknown : kExitFailure;
}

// The error and outcome go into the entry before the telling, which reads both. An unanswered
// request becomes unknown with the outcome-unknown status; any other error becomes "refused" with
// the failure status.
int report_send_failure(CommandContext& context, JournalEntry& entry, const SendFailureText& text,
                        const BrokerError& error) {
  entry.error = error.display();
  entry.outcome = error.unanswered() ? outcome_name(OrderOutcome::Unknown) : "refused";
  const int status = tell_send_failure(context, entry, text, error);
  context.journal.append(entry);
  return status;
}

void print_result(CommandContext& context, const std::string& line,
                  const nlohmann::json& document) {
  if (context.output.json()) {
    context.output.write_document(document);
  } else {
    context.out << terminal_text(line) << '\n';
  }
  // Flushed at once, so the result is out before the caller does anything further, such as
  // run_modify appending its last journal line.
  context.out.flush();
}

bool confirmed(CommandContext& context, const ConfirmationRequest& request,
               const nlohmann::json& parameters) {
  if (confirm_sending(request, std::cin, context.err)) {
    return true;
  }
  // A refusal is not journalled; the callers return the failure status without having made an
  // entry.
  context.output.note_failure(refusal_line(request), "not-sent", {{"request", parameters}});
  return false;
}

namespace {

// The progress lines while the order goes out and its acknowledgement is
// awaited, then the result; an interrupt ends the wait, and the result and
// the journal say so.
class CommandSubmissionObserver final : public SubmissionObserver {
 public:
  // Keeps references to both arguments, so the context and the account must outlive the observer,
  // as they do in send_order.
  CommandSubmissionObserver(CommandContext& context, const TradingAccount& account)
      : context_(context), account_(account) {}

  void submitting() override { progress_.emplace("Sending the order"); }
  // emplace destroys the "Sending" line before it builds this one, so the two never overlap.
  void awaiting() override { progress_.emplace("Waiting for the acknowledgement"); }
  // Remembers the signal as well as reporting it; finished() uses the value from the last call
  // here and does not ask again.
  std::optional<std::string> stopped_by() override {
    interrupt_ = caught_interrupt();
    if (interrupt_ == 0) {
      return std::nullopt;
    }
    return fmt::format("interrupted by {}", interrupt_name(interrupt_));
  }

  void finished(const SubmittedOrder& order) override {
    // The progress line has to end before the result is printed.
    progress_.reset();
    if (!order.receipt) {
      // Uses tell_send_failure, not report_send_failure, because the latter would append the entry
      // to the journal a second time.
      status_ = tell_send_failure(context_, order.entry,
                                  {"Order not sent", "Order sent, no answer",
                                   "It may be working: check `quorvane-cli orders`."},
                                  *order.failure);
    } else {
      tell_acknowledgement(order.acknowledgement, *order.receipt);
    }
    // Comes last so that the interrupt's status replaces the one set above, even for an order that
    // was acknowledged.
    if (interrupt_ != 0) {
      status_ = interrupt_exit_status(interrupt_);
    }
  }

  int exit_status() const { return status_; }

 private:
  void tell_acknowledgement(const Acknowledgement& acknowledgement, const OrderReceipt& receipt) {
    const std::chrono::milliseconds wait = context_.cli.order.wait;
    nlohmann::json document = acknowledgement_json(acknowledgement, receipt);
    document["account"] = account_.id;
    // The interrupted wording is used only while the outcome is unknown. An order acknowledged as
    // filled before the interrupt is still told as filled.
    print_result(context_,
                 interrupt_ != 0 && acknowledgement.outcome == OrderOutcome::Unknown
                     ? interrupted_order_line(acknowledgement, receipt, interrupt_name(interrupt_))
                     : acknowledgement_line(acknowledgement, receipt, wait),
                 document);
    status_ = exit_status_of(acknowledgement.outcome);
  }

  CommandContext& context_;
  const TradingAccount& account_;
  std::optional<ProgressLine> progress_;
  int interrupt_ = 0;
  // Stays a failure until finished() sets it, so a run that never gets that far cannot report
  // success.
  int status_ = kExitFailure;
};

}  // namespace

// Both early returns come before submit_and_follow, so a declined confirmation or a failed
// follower means that no order went out.
int send_order(CommandContext& context, const OrderTicket& ticket, const std::string& action,
               const nlohmann::json& parameters) {
  const TradingAccount account = trading_account(context);
  context.err << terminal_text(order_summary(ticket, account)) << '\n';
  if (!confirmed(context, confirmation_request(context, account, ticket.symbol, "symbol"),
                 parameters)) {
    return kExitFailure;
  }
  JournalEntry entry{action, parameters, std::nullopt, std::nullopt, std::nullopt, "sending"};
  auto follower = follow_before_sending(context, "Order", entry);
  if (!follower) {
    return kExitFailure;
  }
  // From here on an interrupt does not lose the order's trace: it ends the
  // wait, and the outcome is told and journalled.
  const InterruptCatch interrupts;
  CommandSubmissionObserver observer(context, account);
  // The entry is moved from here and must not be read afterwards; the status comes from the
  // observer.
  submit_and_follow(*context.connection.broker, context.journal, ticket, std::move(entry),
                    follower->follow_events(), context.cli.order.wait, observer);
  return observer.exit_status();
}

}  // namespace quorvane
