#include "debug/debug_switch.hpp"

#include <cstdlib>
#include <string_view>

#include "text/utf8.hpp"

namespace quorvane {

namespace {

// Set means on, whatever the value ("", "0" and "false" included), as long as
// the value is valid Unicode.
bool read_switch() {
  const char* value = std::getenv("QUORVANE_DEBUG");
  return value != nullptr && is_valid_utf8(value);
}

}  // namespace

bool debug_enabled(DebugArea area) {
  // Function-local statics give the one-time, thread-safe initialisation.
  switch (area) {
    case DebugArea::State: {
      static const bool enabled = read_switch();
      return enabled;
    }
    case DebugArea::Push: {
      static const bool enabled = read_switch();
      return enabled;
    }
    case DebugArea::Rest: {
      static const bool enabled = read_switch();
      return enabled;
    }
  }
  return false;
}

}  // namespace quorvane
