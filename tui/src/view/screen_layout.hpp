#pragma once

#include <cstdint>

#include "state/broker_state.hpp"
#include "view/screen.hpp"
#include "view/view_model.hpp"

namespace quorvane::tui {

// The smallest terminal the view lays itself out in; a smaller one is told so.
inline constexpr ScreenSize kSmallestScreen{16, 60};

// The whole screen for the state and the view at a moment (epoch
// milliseconds): the header with the account and its metrics, the
// positions, the working orders, the watch list, the last messages and a
// line of keys (or the prompt being typed). A pure function: the same
// arguments give the same screen.
Screen lay_out(const BrokerState& state, const ViewModel& model, ScreenSize size,
               std::int64_t now_ms);

}  // namespace quorvane::tui
