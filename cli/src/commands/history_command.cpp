#include "commands/history_command.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <variant>
#include <vector>

#include "commands/follow_start.hpp"
#include "main/exit_status.hpp"
#include "main/reports.hpp"
#include "output/record_json_output.hpp"
#include "terminal/progress_line.hpp"
#include "time/new_york_day.hpp"

namespace quorvane {

namespace {

using Clock = EventFollower::Clock;

// Takes what the stream already carries before the request goes out: until
// it has been quiet for a moment, or for a bounded time on a busy stream.
// Pushes queued on the socket since connect (the account switch sends the
// current order list) reach the reader thread only once it runs; a plain
// drain would miss them and take that list for the history.
void settle(EventFollower& follower) {
  const Clock::time_point latest = Clock::now() + kHistorySettleMost;
  const auto any_event = [](const BrokerEvent&, const BrokerState&) { return true; };
  while (Clock::now() < latest &&
         follower.follow_until(std::min(latest, Clock::now() + kHistorySettleQuiet), any_event) ==
             EventFollower::Outcome::Done) {
  }
}

// What the history request brought: the orders of the pushed lists for the
// current account, whether any list came at all, and whether the stream
// ended first.
struct PushedHistory {
  std::vector<Order> orders;
  bool arrived = false;
  bool closed = false;
};

// Follows until the first order list has arrived, then for as long as
// further lists keep coming within the grace of each other, never past the
// window.
PushedHistory collect_history(EventFollower& follower, std::chrono::milliseconds window) {
  const Clock::time_point deadline = Clock::now() + window;
  PushedHistory history;
  const auto take_list = [&](const BrokerEvent& event, const BrokerState& state) {
    const auto* pushed = std::get_if<event::Orders>(&event);
    if (pushed == nullptr || !is_current_account(state, pushed->account_id)) {
      return false;
    }
    history.orders.insert(history.orders.end(), pushed->orders.begin(), pushed->orders.end());
    history.arrived = true;
    return true;
  };
  EventFollower::Outcome outcome = follower.follow_until(deadline, take_list);
  while (outcome == EventFollower::Outcome::Done) {
    outcome = follower.follow_until(std::min(deadline, Clock::now() + kHistoryGrace), take_list);
  }
  history.closed = outcome == EventFollower::Outcome::Closed;
  return history;
}

void print_history(const std::vector<Order>& orders, CommandContext& context) {
  if (context.cli.json) {
    context.output.write_document(orders);
  } else if (orders.empty()) {
    context.out << "No orders today.\n";
  } else {
    print_order_table(orders, context.out);
  }
}

// A broker that lists its finished orders on request: those of the day,
// then the account's working orders, which carry no time and are the
// latest.
int run_listed_history(CommandContext& context, std::int64_t from_ms) {
  Broker& broker = *context.connection.broker;
  auto orders = broker.fetch_finished_orders(from_ms);
  if (!orders) {
    context.output.fail(fmt::format("History request failed: {}", orders.error().display()));
    return kExitFailure;
  }
  auto working = broker.fetch_open_orders();
  if (!working) {
    context.output.fail(fmt::format("History request failed: {}", working.error().display()));
    return kExitFailure;
  }
  const std::optional<std::string> account = current_account_id(context.connection.state);
  for (Order& order : *working) {
    if (!account || !order.account || order.account == account) {
      orders->push_back(std::move(order));
    }
  }
  print_history(*orders, context);
  return kExitSuccess;
}

}  // namespace

int run_history(CommandContext& context) {
  BrokerConnection& connection = context.connection;
  if (connection.broker->broker_name() != "dxtrade") {
    auto day = current_new_york_day_window();
    if (!day) {
      context.output.fail(day.error().message());
      return kExitFailure;
    }
    return run_listed_history(context, day->from_ms);
  }
  const auto waits = command_waits_or_report(context.output);
  if (!waits) {
    return kExitFailure;
  }
  auto window = current_new_york_day_window();
  if (!window) {
    context.output.fail(window.error().message());
    return kExitFailure;
  }
  auto follower = start_following(connection, context.output);
  if (!follower) {
    return kExitFailure;
  }
  settle(*follower);
  if (auto sent = connection.broker->request_order_history(window->from_ms, window->to_ms); !sent) {
    context.output.fail(fmt::format("History request failed: {}", sent.error().display()));
    return kExitFailure;
  }

  const PushedHistory history = [&] {
    const ProgressLine progress("Waiting for the history");
    return collect_history(*follower, waits->history_window);
  }();
  if (!history.arrived) {
    context.output.fail(history.closed ? "The push stream closed before the order history arrived."
                                       : fmt::format("No order history arrived within {}.",
                                                     seconds_text(waits->history_window)));
    return kExitFailure;
  }
  print_history(history.orders, context);
  return kExitSuccess;
}

}  // namespace quorvane
