/*
 * Turns one step of a bulk action into text for the user and into records for the journal. A step
 * gets an entry with a free outcome word before it is sent; once its result is known, a second
 * entry is built on the first and gains the reply, the error and the id. The functions keep no
 * state and send nothing: they read the step and its result, so their order does not matter.
 */
#include "orders/bulk_output.hpp"

#include <fmt/format.h>

#include <cmath>

#include "orders/order_output.hpp"
#include "text/figure_text.hpp"

namespace quorvane {

std::string position_text(const BulkStep& step) {
  // A step without a position, or a position without a quantity, counts as 0 here. The sign goes
  // into the word and the size is printed without it: -40 reads "short 40".
  const double quantity = step.position ? step.position->quantity.value_or(0) : 0;
  return fmt::format("{} {} {}", step.symbol, quantity > 0 ? "long" : "short",
                     quantity_text(std::fabs(quantity)));
}

nlohmann::json step_parameters(const BulkStep& step) {
  switch (step.kind) {
    case BulkStep::Kind::Cancel:
      return {{"order_id", step.id}};
    case BulkStep::Kind::ClosePosition:
      return {{"position_code", step.id}, {"symbol", step.symbol}};
    case BulkStep::Kind::CloseByOrder:
      break;
  }
  // CloseByOrder has no position code to record, so the whole ticket is kept. The ticket must be
  // set for this kind, as plan_close_all does.
  return ticket_json(*step.ticket);
}

std::string bulk_outcome_line(const BulkStep& step, const StepResult& result,
                              std::chrono::milliseconds wait) {
  const bool cancel = step.kind == BulkStep::Kind::Cancel;
  const std::string what =
      cancel ? fmt::format("Order {}", step.id) : fmt::format("Position {}", position_text(step));
  switch (result.outcome) {
    case StepOutcome::Confirmed:
      return cancel
                 ? what + " cancelled (confirmed)"
                 : what + " closed" +
                       (result.order_id ? fmt::format(" (order {} filled)", *result.order_id) : "");
    case StepOutcome::Refused:
      return fmt::format("{} not {}: {}", what, cancel ? "cancelled" : "closed",
                         result.error.value_or("?"));
    case StepOutcome::Unconfirmed:
      break;
  }
  // The wait is named in this line alone, since here it ran out. An unconfirmed cancel of order 7
  // points the user to `orders`, a close to `positions`.
  return fmt::format("{} {} requested; not confirmed within {}{}: check `quorvane-cli {}`.", what,
                     cancel ? "cancel" : "close", seconds_text(wait),
                     result.error ? " (" + *result.error + ")" : "",
                     cancel ? "orders" : "positions");
}

JournalEntry bulk_journal_entry(const BulkStep& step, std::string outcome) {
  return JournalEntry{step.kind == BulkStep::Kind::Cancel ? "cancel" : "close",
                      step_parameters(step),
                      step.kind == BulkStep::Kind::Cancel ? std::optional(step.id) : std::nullopt,
                      std::nullopt,
                      std::nullopt,
                      std::move(outcome)};
}

JournalEntry bulk_result_entry(const BulkStep& step, const StepResult& result) {
  JournalEntry entry = bulk_journal_entry(step, step_outcome_name(step, result.outcome));
  // A closing order's id is known only from the result, so it takes the place of what
  // bulk_journal_entry put here.
  entry.request_id = result.order_id ? result.order_id : std::optional(step.id);
  if (!result.reply.empty()) {
    entry.reply = result.reply;
  }
  entry.error = result.error;
  return entry;
}

}  // namespace quorvane
