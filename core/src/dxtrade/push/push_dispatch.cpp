/*
 * Turns one decoded push message into broker events and applies them to the state. EventMaker is
 * visited with the message variant and moves the payload into an event list, which
 * apply_push_message hands to apply_event from front to back. Quotes, trades, summaries and locate
 * orders fan out into one event per element, so an empty list of them changes nothing.
 */
#include "dxtrade/push/push_dispatch.hpp"

#include <fmt/format.h>

#include <utility>

#include "debug/debug_switch.hpp"
#include "dxtrade/push/ws_diagnostics.hpp"
#include "text/utf8.hpp"

namespace quorvane {

namespace {

constexpr std::size_t kShownBodyChars = 200;

// Turns each message kind into its events, appended to `events`.
struct EventMaker {
  std::vector<BrokerEvent>& events;

  // The kinds whose payload is an event already.
  template <typename Event>
  void operator()(Event& message) {
    // The message arrives as a non-const lvalue, so only this explicit move avoids copying the
    // payload. The overloads below win over the template for the kinds that need a conversion.
    events.emplace_back(std::move(message));
  }

  void operator()(push::Accounts& message) {
    event::Accounts accounts;
    accounts.accounts.reserve(message.available.size());
    for (const DxTradeAccount& account : message.available) {
      accounts.accounts.push_back(to_account(account));
    }
    // Without a current account the event's member keeps its default; none is picked from the
    // available list.
    if (message.current) {
      accounts.current = to_account(*message.current);
    }
    events.emplace_back(std::move(accounts));
  }
  void operator()(push::Quotes& message) { add_price_updates(message.quotes); }
  void operator()(push::Trades& message) { add_price_updates(message.quotes); }
  void operator()(push::Summaries& message) { add_price_updates(message.quotes); }
  void operator()(push::ShortLocateOrders& message) {
    events.reserve(events.size() + message.locates.size());
    for (ShortLocate& locate : message.locates) {
      events.emplace_back(event::ShortLocateUpdate{std::move(locate)});
    }
  }
  void operator()(push::Unhandled& message) {
    if (debug_enabled(DebugArea::Push)) {
      write_ws_line(fmt::format("Unhandled message type={} body={}", message.type,
                                utf8_prefix(compact_json(message.body), kShownBodyChars)));
    }
  }

  void add_price_updates(std::vector<Quote>& quotes) {
    events.reserve(events.size() + quotes.size());
    for (Quote& quote : quotes) {
      events.emplace_back(event::PriceUpdate{std::move(quote)});
    }
  }
};

}  // namespace

std::vector<BrokerEvent> push_message_events(PushMessage message) {
  std::vector<BrokerEvent> events;
  // The visitor empties `message`, which is harmless because it is this function's own value.
  std::visit(EventMaker{events}, message);
  return events;
}

void apply_push_message(BrokerState& state, PushMessage message) {
  for (BrokerEvent& event : push_message_events(std::move(message))) {
    apply_event(state, std::move(event));
  }
}

}  // namespace quorvane
