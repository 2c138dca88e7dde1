// Windows consoles have no curses here: the view says so, and `watch` is the
// way to follow the account there.
#include "screen/terminal.hpp"

namespace quorvane::tui {

Result<std::unique_ptr<Terminal>> Terminal::open(Theme /*theme*/) {
  return BrokerError::config(
      "The live view needs a curses terminal, which this Windows build does not have; `watch` "
      "prints the same events as lines");
}

}  // namespace quorvane::tui
