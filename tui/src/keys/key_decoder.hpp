#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keys/key_chord.hpp"

namespace quorvane::tui {

// Turns the bytes a terminal sends into chords: characters (UTF-8), control
// bytes as Ctrl chords, ESC before a key as Alt, and the xterm sequences of
// the arrows, editing and function keys with their modifiers. An ESC that
// nothing follows within the escape delay is the Esc key.
class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kEscapeDelay{25};

  // The chords that the bytes complete; bytes that may start a longer
  // sequence wait for the next call.
  std::vector<Chord> feed(std::string_view bytes, Clock::time_point now);
  // What waited longer than the escape delay, as keys.
  std::vector<Chord> flush(Clock::time_point now);
  // When flush has something to give; none while nothing waits.
  std::optional<Clock::time_point> deadline() const;

 private:
  std::vector<Chord> decode(bool at_end);

  std::string pending_;
  Clock::time_point pending_since_{};
};

}  // namespace quorvane::tui
