#pragma once

#include <chrono>
#include <string>

#include "broker/result.hpp"
#include "text/figure_text.hpp"

namespace quorvane {

// How long the look-up commands follow the push stream after they acted.
struct CommandWaits {
  // quote: for the first quote of every symbol.
  std::chrono::milliseconds quote_window{5000};
  // history: for the first pushed order list after the request.
  std::chrono::milliseconds history_window{10000};
  // locate: for the locate to settle (an offer, or a final state).
  std::chrono::milliseconds locate_window{10000};
};

// After the first order list of the history arrived: the platform may split
// a long history over several pushes in quick succession. Not scaled.
inline constexpr std::chrono::milliseconds kHistoryGrace{500};

// Before the history request: the quiet on the push stream that shows the
// pushes since connect have been taken, and the longest wait for it on a
// stream that never goes quiet. Not scaled.
inline constexpr std::chrono::milliseconds kHistorySettleQuiet{250};
inline constexpr std::chrono::milliseconds kHistorySettleMost{2000};

// The defaults, scaled like the DXtrade protocol waits when
// QUORVANE_DXTRADE_DELAY_SCALE is set.
Result<CommandWaits> command_waits_from_environment();

}  // namespace quorvane
