#pragma once

// One order sent the way both front ends send it: its "sending" journal line
// written before it goes out, the order submitted, its acknowledgement
// followed, and its outcome journalled. The front end brings the summary and
// the confirmation before, and shows the result after; the observer lets it
// show what is happening meanwhile (a progress line, say) and tell that the
// user stopped the wait.

#include <chrono>
#include <optional>
#include <string>

#include "broker/broker.hpp"
#include "broker/order_ticket.hpp"
#include "orders/follow_events.hpp"
#include "orders/journal.hpp"
#include "orders/order_acknowledgement.hpp"

namespace quorvane {

struct SubmittedOrder;

class SubmissionObserver {
 public:
  virtual ~SubmissionObserver() = default;
  // Just before the order goes out; its "sending" line is on the disk.
  virtual void submitting() {}
  // The broker took the order; its acknowledgement is followed next.
  virtual void awaiting() {}
  // Asked once, when the submission or the follow is over: why it ended
  // early ("interrupted by SIGINT"), when the user stopped it; journalled as
  // the error of an order whose outcome is unknown.
  virtual std::optional<std::string> stopped_by() { return std::nullopt; }
  // The outcome, to be told; its journal line is written right after.
  virtual void finished(const SubmittedOrder& order) = 0;
};

struct SubmittedOrder {
  std::optional<OrderReceipt> receipt;  // none: `failure` says why
  std::optional<BrokerError> failure;
  Acknowledgement acknowledgement;
  // From the request to the acknowledgement (or the failure).
  std::chrono::milliseconds latency{};
  JournalEntry entry;  // the outcome's journal line
};

// The journal's "send" entry of a ticket, "sending".
JournalEntry order_journal_entry(const OrderTicket& ticket);

// `entry` is the "sending" entry. The acknowledgement is followed by `wait`
// from when the broker took the order. A failure is journalled as
// "unknown" when the order may have gone out unanswered, else "refused".
SubmittedOrder submit_and_follow(Broker& broker, Journal& journal, const OrderTicket& ticket,
                                 JournalEntry entry, const FollowEvents& follow,
                                 std::chrono::milliseconds wait, SubmissionObserver& observer);

}  // namespace quorvane
