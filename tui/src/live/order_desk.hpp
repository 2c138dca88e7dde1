#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "broker/broker.hpp"
#include "hotkeys/hotkey_rules.hpp"
#include "state/broker_event.hpp"
#include "state/broker_state.hpp"
#include "view/view_model.hpp"

namespace quorvane::tui {

// Where the view's keys send orders and cancels. Nothing here blocks the
// view: a call starts the action, and what the broker made of it comes back
// as messages while the view applies the events that tell it.
class OrderDesk {
 public:
  virtual ~OrderDesk() = default;

  virtual void send(const HotkeyOrder& order, const BrokerState& state, std::int64_t now_ms) = 0;
  // The last order sent from the view, if it is still working.
  virtual void cancel_last(const BrokerState& state, std::int64_t now_ms) = 0;
  // Every working order of the account.
  virtual void cancel_all(const BrokerState& state, std::int64_t now_ms) = 0;
  // Each event the view applied (all but quotes), with the state it made.
  virtual void observe(const BrokerEvent& event, const BrokerState& state) = 0;
  // The view has connected again: later actions go through this broker.
  virtual void reconnected(std::shared_ptr<Broker> broker) = 0;
  // What happened since the last call, oldest first.
  virtual std::vector<ViewMessage> take_news(std::int64_t now_ms) = 0;
};

}  // namespace quorvane::tui
