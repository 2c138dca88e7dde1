#pragma once

// Runs a bulk plan ("cancel all", "close all") against the broker: one
// request per step, each outcome handed to the front end as it is known, and
// the answers that only the event stream gives (DXtrade's cancels and
// closes, fills of Interactive Brokers' closing orders) followed until the
// deadline. Both front ends run their bulk actions through here; each brings
// its own way of showing and journaling the steps and of following events.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "broker/broker.hpp"
#include "orders/bulk_plan.hpp"
#include "orders/follow_events.hpp"
#include "state/broker_state.hpp"

namespace quorvane {

enum class StepOutcome {
  Confirmed,    // cancelled, closed, or the closing order filled
  Unconfirmed,  // sent, and no word in time: it may still take effect
  Refused,      // the broker refused it, it could not be sent, or it was not sent
};

struct StepResult {
  StepOutcome outcome = StepOutcome::Unconfirmed;
  std::string reply;                    // the broker's answer, when it gave one
  std::optional<std::string> error;     // why it was refused or is unconfirmed
  std::optional<std::string> status;    // the order's last status on the stream
  std::optional<std::string> order_id;  // a closing order's id
};

// "cancelled", "closed", "unknown", "refused"; `kind` names the confirmed word.
const char* step_outcome_name(const BulkStep& step, StepOutcome outcome);

// What the front end does around the steps.
class BulkObserver {
 public:
  virtual ~BulkObserver() = default;
  // Just before the step's request goes out (the journal's "sending" line).
  virtual void sending(const BulkStep& step) = 0;
  // Once the step's outcome is known; every step gets exactly one call.
  virtual void finished(const BulkStep& step, const StepResult& result) = 0;
  // True once the user asked to stop (an interrupt): the steps not yet sent
  // are refused unsent, and the waits end as the front end's follow ends.
  virtual bool stop_requested() const { return false; }
};

struct BulkSummary {
  int confirmed = 0;
  int unconfirmed = 0;
  int refused = 0;
};

// Sends the plan's cancels, waits for those the broker did not confirm in
// its answer, then sends the closes of the symbols whose cancels were all
// confirmed (a close of a symbol with an order that may still work is
// refused unsent), and waits for those. `account_id` is the account DXtrade
// cancels in. Every wait ends by `wait` after its requests went out.
BulkSummary run_bulk(Broker& broker, const std::string& account_id, const BulkPlan& plan,
                     const FollowEvents& follow, std::chrono::milliseconds wait,
                     BulkObserver& observer);

}  // namespace quorvane
