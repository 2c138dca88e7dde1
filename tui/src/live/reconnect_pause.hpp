#pragma once

#include <chrono>

namespace quorvane::tui {

// How long the view waits before its next try to connect again: the base,
// doubled with each failed try, never more than the cap.
struct ReconnectPauses {
  std::chrono::milliseconds base{1000};
  std::chrono::milliseconds cap{30000};

  // The pauses scaled by `factor` (QUORVANE_TIMEOUT_SCALE), for tests.
  static ReconnectPauses scaled(double factor);
  // The pause before try `failed_tries` + 1.
  std::chrono::milliseconds before_try(int failed_tries) const;
};

}  // namespace quorvane::tui
