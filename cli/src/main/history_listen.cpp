/*
 * Consumes broker events from a channel in two ways: a non-blocking drain of what is already
 * queued, and a timed listen that passes Orders events to a callback. report_pushed_orders is that
 * listen with a callback that dumps JSON. Both take events off the channel, so orders drained
 * before a request are not counted again by a listen that follows it.
 */
#include "main/history_listen.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <variant>

#include "models/order_json_writer.hpp"
#include "text/terminal_text.hpp"

namespace quorvane {

namespace {

using Clock = std::chrono::steady_clock;

void dump_orders(const event::Orders& orders, std::ostream& out) {
  out << fmt::format("=== ORDERS event: account={} count={} ===\n",
                     terminal_text(orders.account_id), orders.orders.size());
  for (const Order& order : orders.orders) {
    out << escape_json_controls(write_order_json(order, JsonLayout::Pretty)) << '\n';
  }
}

}  // namespace

void drain_waiting_events(ChannelReceiver<BrokerEvent>& events, std::ostream& err) {
  for (auto taken = events.try_take(); taken.status == TakeStatus::Value;
       taken = events.try_take()) {
    if (const auto* orders = std::get_if<event::Orders>(&*taken.value)) {
      err << fmt::format("[pre-POST ws] got {} orders\n", orders->orders.size());
    }
  }
}

std::size_t listen_for_orders(ChannelReceiver<BrokerEvent>& events,
                              std::chrono::milliseconds window, std::ostream& err,
                              const std::function<void(const event::Orders&)>& take) {
  // One deadline, fixed up front, bounds the whole listen, so a steady flow of events cannot
  // stretch it: with a window of 10000 ms, an event at 9 s leaves 1 s of waiting.
  const Clock::time_point deadline = Clock::now() + window;
  std::size_t total = 0;
  while (Clock::now() < deadline) {
    auto taken = events.take_until(deadline);
    if (taken.status == TakeStatus::Closed) {
      err << "[ws] disconnected\n";
      break;
    }
    // Neither a value nor a closed channel: the wait ended without an event, which is the normal
    // end and prints nothing.
    if (taken.status != TakeStatus::Value) {
      break;
    }
    const BrokerEvent& event = *taken.value;
    if (std::holds_alternative<event::Idle>(event)) {
      continue;
    }
    if (const auto* orders = std::get_if<event::Orders>(&event)) {
      total += orders->orders.size();
      take(*orders);
      continue;
    }
    // index() is the zero-based place of the kind in the BrokerEvent variant, so reordering the
    // variant changes the printed number.
    err << fmt::format("[ws] other event: Discriminant({})\n", event.index());
  }
  return total;
}

void report_pushed_orders(ChannelReceiver<BrokerEvent>& events, std::chrono::milliseconds window,
                          std::ostream& out, std::ostream& err) {
  const std::size_t total = listen_for_orders(
      events, window, err, [&](const event::Orders& orders) { dump_orders(orders, out); });
  if (total > 0) {
    out << fmt::format("Total orders received: {}\n", total);
  } else {
    out << "No ORDERS events received within 10s after POST.\n";
  }
}

}  // namespace quorvane
