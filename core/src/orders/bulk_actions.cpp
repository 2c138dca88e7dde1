/*
 * Carries out a bulk plan in two passes, cancels first and then closes, and counts how each step
 * ended. Each pass sends its steps in order through the broker, then follows the event stream
 * until all of them are settled or a deadline passes. A close is held back when a cancel sent for
 * the same symbol was not confirmed, so the first pass must be over before the closes are chosen.
 * Both passes share one BulkRun, whose summary adds up across them, and the observer hears of each
 * result as it is settled.
 */
#include "orders/bulk_actions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <variant>

#include "orders/order_status.hpp"
#include "text/case_mapping.hpp"

namespace quorvane {

namespace {

using Clock = std::chrono::steady_clock;

// A refused cancel may be of an order the broker has just cancelled on its
// own (a bracket's exit goes with its entry); the stream shows that soon.
constexpr std::chrono::milliseconds kRefusalGrace{500};

// One step on its way to a result. It points into the caller's list of steps, which must stay
// alive and unmoved until the pass is over.
struct Tracked {
  const BulkStep* step = nullptr;
  StepResult result;
  // Guards against counting a step twice: once set, stream events and the deadline pass the step
  // by.
  bool settled = false;
  // Refused by the broker, unless the stream shows the order cancelled.
  bool refused_unless_cancelled = false;
};

bool has_id(const Order& order, const std::string& id) {
  return order.orderId == id || order.orderChainId == id;
}

// A position still listed with quantity zero, or with no quantity, counts as gone, and so does one
// that is not listed at all.
bool position_gone(const BrokerState& state, const std::string& code) {
  return std::none_of(state.positions.begin(), state.positions.end(), [&](const Position& kept) {
    return kept.positionKey && kept.positionKey->positionCode == code &&
           kept.quantity.value_or(0) != 0;
  });
}

// An unanswered request may still have reached the broker, so it becomes Unconfirmed rather than
// Refused.
StepResult failure(const BrokerError& error) {
  StepResult result;
  result.outcome = error.unanswered() ? StepOutcome::Unconfirmed : StepOutcome::Refused;
  result.error = error.display();
  return result;
}

// Keeps references to everything but the wait, so the constructor's other arguments must outlive
// it.
class BulkRun {
 public:
  BulkRun(Broker& broker, const std::string& account_id, const FollowEvents& follow,
          std::chrono::milliseconds wait, BulkObserver& observer)
      : broker_(broker),
        account_id_(account_id),
        follow_(follow),
        wait_(wait),
        observer_(observer) {}

  // Sends each step and waits for the answers the stream gives; returns the
  // symbols of the steps not confirmed.
  std::set<std::string> run(const std::vector<BulkStep>& steps) {
    std::vector<Tracked> tracked;
    tracked.reserve(steps.size());
    for (const BulkStep& step : steps) {
      if (observer_.stop_requested()) {
        refuse_unsent(step, "not sent: the run was stopped");
        continue;
      }
      observer_.sending(step);
      tracked.push_back(send(step));
      // Steps settled by the reply itself are reported at once; the others are left to await.
      if (tracked.back().settled) {
        finish(tracked.back());
      }
    }
    await(tracked);
    std::set<std::string> unconfirmed;
    for (const Tracked& item : tracked) {
      if (item.result.outcome != StepOutcome::Confirmed) {
        unconfirmed.insert(ascii_to_lower(item.step->symbol));
      }
    }
    return unconfirmed;
  }

  // Counts and reports a step that never went to the broker, so it still shows up in the summary.
  void refuse_unsent(const BulkStep& step, std::string why) {
    Tracked item{&step, {}, true, false};
    item.result.outcome = StepOutcome::Refused;
    item.result.error = std::move(why);
    finish(item);
  }

  const BulkSummary& summary() const { return summary_; }

 private:
  Tracked send(const BulkStep& step) {
    Tracked item{&step, {}, false, false};
    switch (step.kind) {
      case BulkStep::Kind::Cancel: {
        auto receipt = broker_.request_cancel(account_id_, step.id);
        if (!receipt) {
          item.result = failure(receipt.error());
          // A refusal stays open for the stream to overturn, while an unanswered cancel is settled
          // here as Unconfirmed.
          item.refused_unless_cancelled = item.result.outcome == StepOutcome::Refused;
          item.settled = !item.refused_unless_cancelled;
          return item;
        }
        item.result.reply = receipt->reply;
        // Any other value leaves the cancel unsettled, to be decided by the stream.
        if (receipt->confirmed == true) {
          item.result.outcome = StepOutcome::Confirmed;
          item.settled = true;
        }
        return item;
      }
      case BulkStep::Kind::ClosePosition: {
        auto reply = broker_.close_position(step.id, step.symbol);
        if (!reply) {
          return Tracked{&step, failure(reply.error()), true, false};
        }
        // Acceptance of the request is not the end of the position, so the step stays unsettled
        // until a Positions event shows it gone.
        item.result.reply = *reply;
        return item;
      }
      case BulkStep::Kind::CloseByOrder: {
        auto receipt = broker_.submit_order(*step.ticket);
        if (!receipt) {
          return Tracked{&step, failure(receipt.error()), true, false};
        }
        item.result.reply = receipt->reply;
        item.result.order_id = receipt->order_id;
        return item;
      }
    }
    return item;
  }

  // Settles the step when the event shows its end.
  void settle(Tracked& item, const BrokerEvent& event, const BrokerState& state) {
    const BulkStep& step = *item.step;
    if (step.kind == BulkStep::Kind::ClosePosition) {
      if (std::holds_alternative<event::Positions>(event) && position_gone(state, step.id)) {
        item.result.outcome = StepOutcome::Confirmed;
        finish(item);
      }
      return;
    }
    const auto* orders = std::get_if<event::Orders>(&event);
    if (orders == nullptr) {
      return;
    }
    // A submitted order whose receipt had no id leaves this empty; it then matches no order and
    // the step stays open until the deadline.
    const std::string id =
        step.kind == BulkStep::Kind::Cancel ? step.id : item.result.order_id.value_or("");
    for (const Order& order : orders->orders) {
      if (id.empty() || !has_id(order, id) || !is_final_order(order)) {
        continue;
      }
      item.result.status = order.status ? std::optional(std::string(*order.status)) : std::nullopt;
      const bool wanted = step.kind == BulkStep::Kind::Cancel ? is_cancelled_status(order.status)
                                                              : order.status == "FILLED";
      if (wanted) {
        item.result.outcome = StepOutcome::Confirmed;
        // Clears the refusal kept from send when the order turns out to be cancelled after all.
        item.result.error.reset();
      } else if (!item.refused_unless_cancelled) {
        // The order ended in another way than wanted, such as a cancel whose order was filled
        // first. A cancel the broker had already refused skips this branch and keeps its original
        // error.
        item.result.outcome = StepOutcome::Refused;
        item.result.error = broker_.order_refusal(id).value_or(
            fmt::format("it is {}", item.result.status.value_or("?")));
      }
      finish(item);
      return;
    }
  }

  void await(std::vector<Tracked>& tracked) {
    const auto open = [&] {
      return std::count_if(tracked.begin(), tracked.end(), [](const Tracked& item) {
        return !item.settled && !item.refused_unless_cancelled;
      });
    };
    const bool any_unsettled = std::any_of(tracked.begin(), tracked.end(),
                                           [](const Tracked& item) { return !item.settled; });
    if (any_unsettled) {
      // With only refused cancels left, the wait is capped by the grace: a wait of 10 s becomes
      // 500 ms, one of 200 ms stays 200 ms. A single other open step brings back the full wait.
      const auto deadline = Clock::now() + (open() > 0 ? wait_ : std::min(wait_, kRefusalGrace));
      follow_(deadline, [&](const BrokerEvent& event, const BrokerState& state) {
        // One event can list many orders, so it is offered to every step still unsettled.
        for (Tracked& item : tracked) {
          if (!item.settled) {
            settle(item, event, state);
          }
        }
        return std::all_of(tracked.begin(), tracked.end(),
                           [](const Tracked& item) { return item.settled; });
      });
    }
    for (Tracked& item : tracked) {
      if (!item.settled) {
        // A refused cancel stays refused; anything else went out unanswered.
        if (!item.refused_unless_cancelled) {
          item.result.outcome = StepOutcome::Unconfirmed;
        }
        finish(item);
      }
    }
  }

  // Must run once per step, after its outcome is set, because it adds to the summary and notifies
  // the observer.
  void finish(Tracked& item) {
    item.settled = true;
    switch (item.result.outcome) {
      case StepOutcome::Confirmed:
        ++summary_.confirmed;
        break;
      case StepOutcome::Unconfirmed:
        ++summary_.unconfirmed;
        break;
      case StepOutcome::Refused:
        ++summary_.refused;
        break;
    }
    observer_.finished(*item.step, item.result);
  }

  Broker& broker_;
  const std::string& account_id_;
  const FollowEvents& follow_;
  std::chrono::milliseconds wait_;
  BulkObserver& observer_;
  BulkSummary summary_;
};

}  // namespace

const char* step_outcome_name(const BulkStep& step, StepOutcome outcome) {
  switch (outcome) {
    case StepOutcome::Confirmed:
      return step.kind == BulkStep::Kind::Cancel ? "cancelled" : "closed";
    case StepOutcome::Refused:
      return "refused";
    case StepOutcome::Unconfirmed:
      break;
  }
  return "unknown";
}

BulkSummary run_bulk(Broker& broker, const std::string& account_id, const BulkPlan& plan,
                     const FollowEvents& follow, std::chrono::milliseconds wait,
                     BulkObserver& observer) {
  BulkRun run(broker, account_id, follow, wait, observer);
  // Symbols are compared in lower case on both sides, so an unconfirmed cancel for "xyz" also
  // holds back a close for "XYZ".
  const std::set<std::string> uncancelled = run.run(plan.cancels);
  std::vector<BulkStep> closes;
  for (const BulkStep& close : plan.closes) {
    if (uncancelled.count(ascii_to_lower(close.symbol)) != 0) {
      run.refuse_unsent(close,
                        fmt::format("not sent: the working orders in {} were not all confirmed "
                                    "cancelled",
                                    close.symbol));
    } else {
      closes.push_back(close);
    }
  }
  // The closes live in a local vector that outlasts this call, as the tracked steps point into it.
  run.run(closes);
  return run.summary();
}

}  // namespace quorvane
