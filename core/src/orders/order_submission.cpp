/*
 * Sends one order and journals it twice, once before the broker is asked and once with the
 * outcome. The same entry travels all the way: it starts as "sending", is completed from the
 * receipt and acknowledgement or from the error, and ends in the result that the observer sees.
 */
#include "orders/order_submission.hpp"

#include <utility>

#include "orders/order_output.hpp"

namespace quorvane {

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

}  // namespace

JournalEntry order_journal_entry(const OrderTicket& ticket) {
  // Values are given by position, so they must follow JournalEntry's own order.
  return JournalEntry{"send",       ticket_json(ticket), std::nullopt,
                      std::nullopt, std::nullopt,        "sending"};
}

SubmittedOrder submit_and_follow(Broker& broker, Journal& journal, const OrderTicket& ticket,
                                 JournalEntry entry, const FollowEvents& follow,
                                 std::chrono::milliseconds wait, SubmissionObserver& observer) {
  SubmittedOrder submitted;
  // Written before the order goes out: a run killed while it waits still
  // leaves the trace of an order that may be working.
  journal.append(entry);
  observer.submitting();
  const auto started = Clock::now();
  auto receipt = broker.submit_order(ticket);
  if (!receipt) {
    submitted.latency = since(started);
    observer.stopped_by();
    const BrokerError& error = receipt.error();
    entry.error = error.display();
    entry.outcome = error.unanswered() ? outcome_name(OrderOutcome::Unknown) : "refused";
    submitted.failure = error;
    submitted.entry = std::move(entry);
    observer.finished(submitted);
    journal.append(submitted.entry);
    return submitted;
  }
  observer.awaiting();
  // The deadline is set only now, so a slow submit takes nothing from the wait, while the latency
  // still includes it.
  submitted.acknowledgement = await_acknowledgement(follow, broker, *receipt, Clock::now() + wait);
  submitted.latency = since(started);
  const std::optional<std::string> stopped = observer.stopped_by();
  // The receipt is read here, before it is moved into the result.
  entry.request_id = receipt->request_id ? receipt->request_id : receipt->order_id;
  entry.reply = receipt->reply;
  // A stop is recorded only while the outcome is unknown; an order already filled or rejected
  // keeps the broker's reason, if any.
  entry.error = stopped && submitted.acknowledgement.outcome == OrderOutcome::Unknown
                    ? stopped
                    : submitted.acknowledgement.reason;
  entry.outcome = outcome_name(submitted.acknowledgement.outcome);
  submitted.receipt = std::move(*receipt);
  submitted.entry = std::move(entry);
  observer.finished(submitted);
  journal.append(submitted.entry);
  return submitted;
}

}  // namespace quorvane
