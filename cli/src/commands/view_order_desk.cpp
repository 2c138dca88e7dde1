/*
 * Carries out the live view's orders, closes and cancels on background threads, so the calls that
 * start them return at once. Each action posts a summary line, then start gives it a thread, a
 * copy of the state and a channel of events. observe feeds those channels and clears away finished
 * jobs, so it has to be called for each broker event while jobs are out. The jobs report back
 * through post, and take_news collects what they left; mutex_ guards that exchange and the last
 * order id.
 */
#include "commands/view_order_desk.hpp"

#include <fmt/format.h>

#include <utility>
#include <variant>

#include "orders/bulk_actions.hpp"
#include "orders/bulk_output.hpp"
#include "orders/order_acknowledgement.hpp"
#include "orders/order_submission.hpp"

namespace quorvane {

namespace {

std::int64_t wall_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Cancelled and Unknown leave the switch and become warnings. Without a default case, compilers
// that check enum switches can point out an outcome added later.
tui::MessageKind message_kind(OrderOutcome outcome) {
  switch (outcome) {
    case OrderOutcome::Filled:
    case OrderOutcome::Working:
      return tui::MessageKind::Good;
    case OrderOutcome::Rejected:
      return tui::MessageKind::Error;
    case OrderOutcome::Cancelled:
    case OrderOutcome::Unknown:
      break;
  }
  return tui::MessageKind::Warning;
}

// The steps' outcomes on the message line and in the journal, as the
// commands journal them.
class ViewBulkObserver final : public BulkObserver {
 public:
  ViewBulkObserver(std::function<void(const JournalEntry&)> journal,
                   std::function<void(tui::MessageKind, std::string)> post,
                   std::chrono::milliseconds wait)
      : journal_(std::move(journal)), post_(std::move(post)), wait_(wait) {}

  // Journal only: the callers of run_plan have already posted a summary of the action.
  void sending(const BulkStep& step) override { journal_(bulk_journal_entry(step, "sending")); }

  void finished(const BulkStep& step, const StepResult& result) override {
    journal_(bulk_result_entry(step, result));
    post_(result.outcome == StepOutcome::Confirmed ? tui::MessageKind::Good
                                                   : tui::MessageKind::Warning,
          bulk_outcome_line(step, result, wait_));
  }

 private:
  std::function<void(const JournalEntry&)> journal_;
  std::function<void(tui::MessageKind, std::string)> post_;
  std::chrono::milliseconds wait_;
};

}  // namespace

// The acknowledgement, or why the order was not sent, on the message line.
class ViewOrderDesk::ViewSubmissionObserver final : public SubmissionObserver {
 public:
  // The reference stays valid because the desk's destructor joins the job that owns this observer.
  explicit ViewSubmissionObserver(ViewOrderDesk& desk) : desk_(desk) {}
  void finished(const SubmittedOrder& order) override { desk_.tell(order); }

 private:
  ViewOrderDesk& desk_;
};

ViewOrderDesk::ViewOrderDesk(std::shared_ptr<Broker> broker, Journal& journal,
                             TradingAccount account, BrokerType broker_type,
                             std::chrono::milliseconds wait)
    : broker_(std::move(broker)),
      journal_(journal),
      account_(std::move(account)),
      broker_type_(broker_type),
      wait_(wait) {}

// Closes all channels before the first join, so the jobs wind down side by side instead of one
// after another. The joins cannot be dropped: the jobs use the desk's members through this, and
// destroying a joinable std::thread ends the program.
ViewOrderDesk::~ViewOrderDesk() {
  for (Job& job : jobs_) {
    // The sender's end closes the job's follow.
    job.events = ChannelSender<BrokerEvent>(nullptr);
  }
  for (Job& job : jobs_) {
    job.thread.join();
  }
}

// Called from the view's thread and from the jobs. The mutex is not recursive, so a caller must
// have released it first.
void ViewOrderDesk::post(tui::MessageKind kind, std::string text) {
  const std::lock_guard lock(mutex_);
  news_.push_back(tui::ViewMessage{wall_ms(), kind, std::move(text)});
}

// The job is in the list with its channel before this returns, so the next observed event is
// offered to it even if its thread has not yet begun to run.
void ViewOrderDesk::start(const BrokerState& state, Work work) {
  auto [sender, receiver] = make_channel<BrokerEvent>();
  Job& job = jobs_.emplace_back(Job{std::move(sender), {}});
  job.thread = std::thread([work = std::move(work), state, broker = broker_,
                            receiver = std::move(receiver)]() mutable {
    BrokerState followed = std::move(state);
    EventFollower follower = EventFollower::over(followed, EventStream{std::move(receiver), {}});
    work(follower, *broker);
  });
}

void ViewOrderDesk::send(const tui::HotkeyOrder& order, const BrokerState& state,
                         std::int64_t /*now_ms*/) {
  if (order.closes_position) {
    // A close is a bulk plan of one step. DXtrade closes by position code; otherwise the ticket is
    // sent as a closing order.
    BulkStep step;
    step.symbol = order.ticket.symbol;
    if (broker_type_ == BrokerType::DxTrade) {
      step.kind = BulkStep::Kind::ClosePosition;
      step.id = order.position_code;
    } else {
      step.kind = BulkStep::Kind::CloseByOrder;
      step.ticket = order.ticket;
    }
    for (const Position& position : state.positions) {
      if (position.symbol == step.symbol) {
        step.position = position;
      }
    }
    post(tui::MessageKind::Info,
         fmt::format("Close {} {}, {}", quantity_text(order.ticket.quantity), step.symbol,
                     account_text(account_)));
    run_plan(state, BulkPlan{{}, {step}});
    return;
  }
  // The job outlives this call, so it captures a copy of the ticket and not the caller's order.
  const OrderTicket ticket = order.ticket;
  post(tui::MessageKind::Info, order_summary(ticket, account_));
  start(state, [this, ticket](EventFollower& follower, Broker& broker) {
    ViewSubmissionObserver observer(*this);
    submit_and_follow(broker, journal_, ticket, order_journal_entry(ticket),
                      follower.follow_events(), wait_, observer);
  });
}

// Without a receipt, failure and entry.error must both be set, as both are read here. That path
// leaves last_order_id_ alone, so cancel_last still refers to the earlier order.
void ViewOrderDesk::tell(const SubmittedOrder& order) {
  if (!order.receipt) {
    post(tui::MessageKind::Error,
         order.failure->unanswered()
             ? fmt::format("Order sent, no answer: {}. It may be working.", *order.entry.error)
             : fmt::format("Order not sent: {}", *order.entry.error));
    return;
  }
  const Acknowledgement& acknowledgement = order.acknowledgement;
  {
    // The block ends the lock before post below, which takes the same mutex.
    const std::lock_guard lock(mutex_);
    // The acknowledged order's id comes first, the receipt's second: an acknowledgement without an
    // order and a receipt with id 41 store 41.
    const auto& id = acknowledgement.order ? acknowledgement.order->orderId : std::nullopt;
    last_order_id_ = id ? std::optional(std::string(*id)) : order.receipt->order_id;
  }
  post(message_kind(acknowledgement.outcome),
       fmt::format("{} ({} ms)", acknowledgement_line(acknowledgement, *order.receipt, wait_),
                   order.latency.count()));
}

void ViewOrderDesk::run_plan(const BrokerState& state, BulkPlan plan) {
  // DXtrade cancels an order chain of the given account; Interactive Brokers
  // needs the order id alone.
  const std::string cancel_account =
      broker_type_ == BrokerType::DxTrade ? account_.id : std::string();
  start(state, [this, plan = std::move(plan), cancel_account](EventFollower& follower,
                                                              Broker& broker) {
    ViewBulkObserver observer(
        [this](const JournalEntry& entry) { journal_.append(entry); },
        [this](tui::MessageKind kind, std::string text) { post(kind, std::move(text)); }, wait_);
    run_bulk(broker, cancel_account, plan, follower.follow_events(), wait_, observer);
  });
}

void ViewOrderDesk::cancel_last(const BrokerState& state, std::int64_t /*now_ms*/) {
  std::optional<std::string> last;
  {
    const std::lock_guard lock(mutex_);
    last = last_order_id_;
  }
  if (!last) {
    post(tui::MessageKind::Warning, "No order sent from the view to cancel.");
    return;
  }
  // Starting from the plan for all working orders also tells whether the order still works. With
  // 7, 8 and 9 working and 8 the last, one step remains; once 8 is filled, none does and nothing
  // is sent.
  BulkPlan plan = plan_cancel_all(state, account_.id, std::nullopt);
  std::erase_if(plan.cancels,
                [&](const BulkStep& step) { return !step.order || step.order->orderId != *last; });
  if (plan.cancels.empty()) {
    post(tui::MessageKind::Warning, fmt::format("Order {} is not working: nothing sent.", *last));
    return;
  }
  post(tui::MessageKind::Info, fmt::format("Cancel order {}, {}", *last, account_text(account_)));
  run_plan(state, std::move(plan));
}

void ViewOrderDesk::cancel_all(const BrokerState& state, std::int64_t /*now_ms*/) {
  BulkPlan plan = plan_cancel_all(state, account_.id, std::nullopt);
  if (plan.empty()) {
    post(tui::MessageKind::Info, "No working orders to cancel.");
    return;
  }
  // The count is taken before the plan is moved into run_plan.
  post(tui::MessageKind::Warning, fmt::format("Cancelling {} working orders of {}",
                                              plan.cancels.size(), account_text(account_)));
  run_plan(state, std::move(plan));
}

// A finished job stays listed until the next event finds its channel closed. It is joined before
// the erase, and erase returns the next job, hence the continue past the increment.
void ViewOrderDesk::observe(const BrokerEvent& event, const BrokerState& /*state*/) {
  for (auto job = jobs_.begin(); job != jobs_.end();) {
    // A finished job's follow has let go of its end of the channel.
    if (!job->events.send(event)) {
      job->thread.join();
      job = jobs_.erase(job);
      continue;
    }
    ++job;
  }
}

void ViewOrderDesk::reconnected(std::shared_ptr<Broker> broker) {
  broker_ = std::move(broker);
}

// Hands over the messages and leaves the list empty, so each is delivered once.
std::vector<tui::ViewMessage> ViewOrderDesk::take_news(std::int64_t /*now_ms*/) {
  const std::lock_guard lock(mutex_);
  return std::exchange(news_, {});
}

}  // namespace quorvane
