/*
 * Lists the orders known from the handshake, then requests one New York day of history and dumps
 * the orders that arrive on the event stream. The request's own result tells only whether it was
 * sent; the orders come through the channel, which is why the stream is started first. A failed
 * step ends the run with status 1, while a listening period that brings no orders still ends with
 * 0.
 */
#include "main/probe_history.hpp"

#include <fmt/format.h>

#include <iostream>

#include "dxtrade/auth/connect_settings.hpp"
#include "main/history_listen.hpp"
#include "time/new_york_day.hpp"

namespace quorvane {

namespace {

constexpr int kFailureStatus = 1;

std::string_view or_unknown(const OptionalText& text) {
  return text.value_or("?");
}

void list_handshake_orders(const BrokerState& state, std::ostream& err) {
  err << fmt::format("Orders from WS handshake: {}\n", state.orders.size());
  for (const Order& order : state.orders) {
    err << fmt::format("  [handshake] {} {} chain={}\n", or_unknown(order.instrument),
                       or_unknown(order.status), or_unknown(order.orderChainId));
  }
}

}  // namespace

Result<ProbeSettings> probe_settings_from_environment() {
  auto factor = delay_scale_from_environment();
  // A scale that can't be read is passed on as an error instead of falling back to the unscaled
  // window.
  if (!factor) {
    return std::move(factor).error();
  }
  ProbeSettings settings;
  settings.listen_window = scaled_wait(settings.listen_window, *factor);
  return settings;
}

int run_probe_history(BrokerConnection& connection, const ProbeSettings& settings,
                      std::ostream& out, std::ostream& err) {
  list_handshake_orders(connection.state, err);

  auto stream = connection.start_event_stream();
  if (!stream) {
    err << fmt::format("Failed to start WS stream: {}\n", stream.error().display());
    return kFailureStatus;
  }
  // Must stay ahead of the request, since draining after it could swallow the reply. An event that
  // lands between the drain and the request is still dumped with the answer.
  drain_waiting_events(stream->events, err);

  auto window = current_new_york_day_window();
  if (!window) {
    err << window.error().message() << '\n';
    return kFailureStatus;
  }
  err << fmt::format("POST /api/orders/historyToOrders from={} to={} ({} -> {})\n", window->from_ms,
                     window->to_ms, window->from_text, window->to_text);
  if (auto sent = connection.broker->request_order_history(window->from_ms, window->to_ms); !sent) {
    err << fmt::format("POST failed: {}\n", sent.error().display());
    return kFailureStatus;
  }
  err << "POST sent, listening for WS response...\n";

  report_pushed_orders(stream->events, settings.listen_window, out, err);
  return 0;
}

int run_probe_history(BrokerConnection& connection) {
  // Read before the connection is touched, so a bad setting ends the run with no stream started
  // and no request sent.
  auto settings = probe_settings_from_environment();
  if (!settings) {
    std::cerr << settings.error().display() << '\n';
    return kFailureStatus;
  }
  return run_probe_history(connection, *settings, std::cout, std::cerr);
}

}  // namespace quorvane
