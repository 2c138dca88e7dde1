#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "broker/result.hpp"
#include "view/screen.hpp"
#include "view/theme.hpp"

namespace quorvane::tui {

// The terminal while the view is on it: the only code that knows curses.
// Opening takes the terminal over (the alternate screen, keys unechoed and
// unbuffered, no cursor); closing, or any way out of the process (a signal
// that ends it, a crash), gives it back as it was.
class Terminal {
 public:
  // What woke a wait.
  struct Woken {
    std::string bytes;  // typed keys, as the terminal sent them
    bool resized = false;
    // SIGINT, SIGTERM, SIGHUP or SIGQUIT arrived: the view must end.
    std::optional<int> ending_signal;
  };

  // Fails when standard input or output is not a terminal, or curses cannot
  // drive it; the terminal is then left untouched.
  static Result<std::unique_ptr<Terminal>> open(Theme theme);
  virtual ~Terminal() = default;

  virtual ScreenSize size() const = 0;
  // Shows the screen; only cells that changed since the last one are sent.
  virtual void draw(const Screen& screen) = 0;
  // Waits up to `timeout` for keys, a resize or an ending signal.
  virtual Woken wait(std::chrono::milliseconds timeout) = 0;
};

}  // namespace quorvane::tui
