#include "commands/order_sending.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <iostream>

#include "commands/order_acknowledgement.hpp"
#include "commands/order_output.hpp"
#include "main/exit_status.hpp"
#include "terminal/interrupt_signals.hpp"
#include "terminal/progress_line.hpp"
#include "text/terminal_text.hpp"

namespace quorvane {

namespace {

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
  JournalEntry not_sent = entry;
  not_sent.error = error;
  not_sent.outcome = "not-sent";
  context.journal.append(not_sent);
  return std::nullopt;
}

int report_send_failure(CommandContext& context, JournalEntry& entry, const SendFailureText& text,
                        const BrokerError& error) {
  entry.error = error.display();
  entry.outcome = error.unanswered() ? outcome_name(OrderOutcome::Unknown) : "refused";
  context.output.fail(error.unanswered()
                          ? fmt::format("{}: {}. {}", text.unanswered, *entry.error, text.advice)
                          : fmt::format("{}: {}", text.refused, *entry.error),
                      entry.outcome, {{"request", entry.parameters}});
  context.journal.append(entry);
  return error.unanswered() ? kExitOutcomeUnknown : kExitFailure;
}

void print_result(CommandContext& context, const std::string& line,
                  const nlohmann::json& document) {
  if (context.output.json()) {
    context.output.write_document(document);
  } else {
    context.out << terminal_text(line) << '\n';
  }
  context.out.flush();
}

bool confirmed(CommandContext& context, const ConfirmationRequest& request,
               const nlohmann::json& parameters) {
  if (confirm_sending(request, std::cin, context.err)) {
    return true;
  }
  context.output.note_failure(refusal_line(request), "not-sent", {{"request", parameters}});
  return false;
}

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
  // Written before the order goes out: a run killed while it waits still
  // leaves the trace of an order that may be working.
  context.journal.append(entry);
  auto receipt = [&] {
    const ProgressLine progress("Sending the order");
    return context.connection.broker->submit_order(ticket);
  }();
  if (!receipt) {
    const int status = report_send_failure(context, entry,
                                           {"Order not sent", "Order sent, no answer",
                                            "It may be working: check `quorvane-cli orders`."},
                                           receipt.error());
    return caught_interrupt() != 0 ? interrupt_exit_status(caught_interrupt()) : status;
  }
  const std::chrono::milliseconds wait = context.cli.order.wait;
  Acknowledgement acknowledgement;
  {
    const ProgressLine progress("Waiting for the acknowledgement");
    acknowledgement = await_acknowledgement(*follower, *context.connection.broker, *receipt,
                                            EventFollower::Clock::now() + wait);
  }
  const int interrupt = caught_interrupt();
  const bool unknown_after_interrupt =
      interrupt != 0 && acknowledgement.outcome == OrderOutcome::Unknown;
  nlohmann::json document = acknowledgement_json(acknowledgement, *receipt);
  document["account"] = account.id;
  print_result(context,
               unknown_after_interrupt
                   ? interrupted_order_line(acknowledgement, *receipt, interrupt_name(interrupt))
                   : acknowledgement_line(acknowledgement, *receipt, wait),
               document);
  entry.request_id = receipt->request_id ? receipt->request_id : receipt->order_id;
  entry.reply = receipt->reply;
  entry.error = unknown_after_interrupt
                    ? std::optional(fmt::format("interrupted by {}", interrupt_name(interrupt)))
                    : acknowledgement.reason;
  entry.outcome = outcome_name(acknowledgement.outcome);
  context.journal.append(entry);
  return interrupt != 0 ? interrupt_exit_status(interrupt)
                        : exit_status_of(acknowledgement.outcome);
}

}  // namespace quorvane
