#pragma once

#include <cstdint>
#include <string>

#include "keys/key_bindings.hpp"
#include "state/broker_state.hpp"
#include "view/view_model.hpp"

namespace quorvane::tui {

// What a key asks of the loop beyond the change it made to the view.
struct KeyOutcome {
  enum class Request {
    None,
    Quit,
    Hotkey,  // `hotkey` pressed: the rules decide what it sends
    CancelLast,
    CancelAll,  // the second Ctrl+X within a second
    Watch,      // `symbol` was added to the watch list: subscribe it
  };
  Request request = Request::None;
  const Hotkey* hotkey = nullptr;
  std::string symbol;
};

// How long a first Ctrl+X waits for the second.
inline constexpr std::int64_t kCancelAllWindowMs = 1000;

// Applies one key to the view: the selection, the panes, the help, the
// prompt being typed, arming (a live account's id must be typed), and the
// first Ctrl+X. Enter outside a prompt does nothing.
KeyOutcome handle_key(const BrokerState& state, ViewModel& model, const Chord& chord,
                      std::int64_t now_ms);

// The view has lost the broker: hotkeys disarm and the header says so.
void connection_lost(ViewModel& model, std::int64_t now_ms, const std::string& why);

}  // namespace quorvane::tui
