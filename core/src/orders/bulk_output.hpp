#pragma once

#include <chrono>
#include <string>

#include "orders/bulk_actions.hpp"
#include "orders/journal.hpp"

namespace quorvane {

// How the front ends tell and journal one step of a bulk action.

// One line per outcome: "Order 7 cancelled (confirmed)", "Position AAPL
// long 100 closed", "Order 8 not cancelled: …", "… not confirmed within 10 s".
std::string bulk_outcome_line(const BulkStep& step, const StepResult& result,
                              std::chrono::milliseconds wait);

// "AAPL long 100": a close step's position.
std::string position_text(const BulkStep& step);

// The journal line of a step, with its outcome ("sending" before it goes out).
JournalEntry bulk_journal_entry(const BulkStep& step, std::string outcome);
// The journal line of a finished step: its outcome, ids, reply and error.
JournalEntry bulk_result_entry(const BulkStep& step, const StepResult& result);

// The step's request parameters as the journal keeps them.
nlohmann::json step_parameters(const BulkStep& step);

}  // namespace quorvane
