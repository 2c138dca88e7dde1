/*
 * Asks the broker for a day's order history and shows what comes back over the event stream. The
 * request's own result tells only whether it was sent; the orders arrive as events. Hence the
 * order of steps: the stream starts before the request, so that answers have somewhere to arrive,
 * and waiting events are drained just before it, so that earlier orders are not taken for the
 * answer.
 */
#include "main/probe_history.hpp"

#include <fmt/format.h>

#include <vector>

#include "dxtrade/auth/connect_settings.hpp"
#include "main/history_listen.hpp"
#include "output/record_json_output.hpp"
#include "text/terminal_text.hpp"
#include "time/new_york_day.hpp"

namespace quorvane {

namespace {

// Same value as kExitFailure; it travels through run_command as the run's status.
constexpr int kFailureStatus = 1;

std::string or_unknown(const OptionalText& text) {
  return terminal_text(text.value_or("?"));
}

void list_handshake_orders(const BrokerState& state, std::ostream& err) {
  err << fmt::format("Orders from WS handshake: {}\n", state.orders.size());
  for (const Order& order : state.orders) {
    err << fmt::format("  [handshake] {} {} chain={}\n", or_unknown(order.instrument),
                       or_unknown(order.status), or_unknown(order.orderChainId));
  }
}

// With --json the pushed orders are one document, the ORDER records of the
// other commands; without it each push is dumped as it comes.
void report_orders(ChannelReceiver<BrokerEvent>& events, const ProbeSettings& settings,
                   RunOutput& output) {
  if (!output.json()) {
    report_pushed_orders(events, settings.listen_window, output.out(), output.err());
    return;
  }
  // Gathers the orders of all pushes before writing, so the output is a single document. An order
  // pushed twice appears twice, and when nothing arrives the empty list is still written.
  std::vector<Order> pushed;
  listen_for_orders(events, settings.listen_window, output.err(), [&](const event::Orders& orders) {
    pushed.insert(pushed.end(), orders.orders.begin(), orders.orders.end());
  });
  output.write_document(pushed);
}

}  // namespace

Result<ProbeSettings> probe_settings_from_environment() {
  // An error in reading the scale is passed on; the default window is not used in its place.
  auto factor = delay_scale_from_environment();
  if (!factor) {
    return std::move(factor).error();
  }
  ProbeSettings settings;
  settings.listen_window = scaled_wait(settings.listen_window, *factor);
  return settings;
}

int run_probe_history(BrokerConnection& connection, const ProbeSettings& settings,
                      RunOutput& output) {
  std::ostream& err = output.err();
  list_handshake_orders(connection.state, err);

  auto stream = connection.start_event_stream();
  if (!stream) {
    output.fail(fmt::format("Failed to start WS stream: {}", stream.error().display()));
    return kFailureStatus;
  }
  // Removes only what has arrived by now; an Orders event that comes after this line is reported
  // even if the request did not cause it.
  drain_waiting_events(stream->events, err);

  // Both ends of the window go to the broker in milliseconds; the texts serve the progress line
  // only.
  auto window = current_new_york_day_window();
  if (!window) {
    output.fail(window.error().message());
    return kFailureStatus;
  }
  err << fmt::format("POST /api/orders/historyToOrders from={} to={} ({} -> {})\n", window->from_ms,
                     window->to_ms, window->from_text, window->to_text);
  if (auto sent = connection.broker->request_order_history(window->from_ms, window->to_ms); !sent) {
    output.fail(fmt::format("POST failed: {}", sent.error().display()));
    return kFailureStatus;
  }
  err << "POST sent, listening for WS response...\n";

  report_orders(stream->events, settings, output);
  return 0;
}

int run_probe_history(BrokerConnection& connection, RunOutput& output) {
  // Settings are read before anything is listed or started, so an error here leaves the connection
  // untouched.
  auto settings = probe_settings_from_environment();
  if (!settings) {
    output.fail(settings.error().display());
    return kFailureStatus;
  }
  return run_probe_history(connection, *settings, output);
}

}  // namespace quorvane
