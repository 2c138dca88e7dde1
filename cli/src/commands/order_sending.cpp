#include "commands/order_sending.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <iostream>

#include "commands/order_acknowledgement.hpp"
#include "commands/order_output.hpp"
#include "main/exit_status.hpp"
#include "terminal/progress_line.hpp"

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
  context.err << fmt::format("{} not sent: {}\n", what, error);
  JournalEntry not_sent = entry;
  not_sent.error = error;
  not_sent.outcome = "not-sent";
  context.journal.append(not_sent);
  return std::nullopt;
}

int report_send_failure(CommandContext& context, JournalEntry& entry, const SendFailureText& text,
                        const BrokerError& error) {
  entry.error = error.display();
  if (error.unanswered()) {
    entry.outcome = outcome_name(OrderOutcome::Unknown);
    context.err << fmt::format("{}: {}. {}\n", text.unanswered, *entry.error, text.advice);
  } else {
    entry.outcome = "refused";
    context.err << fmt::format("{}: {}\n", text.refused, *entry.error);
  }
  context.journal.append(entry);
  return error.unanswered() ? kExitOutcomeUnknown : kExitFailure;
}

void print_result(CommandContext& context, const std::string& line,
                  const nlohmann::json& document) {
  context.out << (context.cli.json ? document.dump() : line) << '\n';
  context.out.flush();
}

int send_order(CommandContext& context, const OrderTicket& ticket, const std::string& action,
               const nlohmann::json& parameters) {
  const TradingAccount account = trading_account(context);
  context.err << order_summary(ticket, account) << '\n';
  if (!confirm_sending(confirmation_request(context, account, ticket.symbol, "symbol"), std::cin,
                       context.err)) {
    return kExitFailure;
  }
  JournalEntry entry{action, parameters, std::nullopt, std::nullopt, std::nullopt, "sending"};
  auto follower = follow_before_sending(context, "Order", entry);
  if (!follower) {
    return kExitFailure;
  }
  // Written before the order goes out: a run killed while it waits still
  // leaves the trace of an order that may be working.
  context.journal.append(entry);
  auto receipt = context.connection.broker->submit_order(ticket);
  if (!receipt) {
    return report_send_failure(context, entry,
                               {"Order not sent", "Order sent, no answer",
                                "It may be working: check `quorvane-cli orders`."},
                               receipt.error());
  }
  const std::chrono::milliseconds wait = context.cli.order.wait;
  Acknowledgement acknowledgement;
  {
    const ProgressLine progress("Waiting for the acknowledgement");
    acknowledgement = await_acknowledgement(*follower, *context.connection.broker, *receipt,
                                            EventFollower::Clock::now() + wait);
  }
  nlohmann::json document = acknowledgement_json(acknowledgement, *receipt);
  document["account"] = account.id;
  print_result(context, acknowledgement_line(acknowledgement, *receipt, wait), document);
  entry.request_id = receipt->request_id ? receipt->request_id : receipt->order_id;
  entry.reply = receipt->reply;
  entry.error = acknowledgement.reason;
  entry.outcome = outcome_name(acknowledgement.outcome);
  context.journal.append(entry);
  return exit_status_of(acknowledgement.outcome);
}

}  // namespace quorvane
