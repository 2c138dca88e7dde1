#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorvane::tui {

// Keys that are not characters.
enum class NamedKey {
  None,  // the chord is a character
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  Tab,
  BackTab,  // Shift+Tab
  Enter,
  Escape,
  Backspace,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};

// One key press as a terminal delivers it. A character is the one typed, so
// Shift is already in it ('C', '!'); `shift` is set only for named keys,
// whose modifiers a terminal reports apart (Shift+F5, Shift+Up). Ctrl with a
// letter is the letter in lower case with `ctrl` set.
struct Chord {
  NamedKey key = NamedKey::None;
  char32_t character = 0;
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  friend auto operator<=>(const Chord&, const Chord&) = default;
};

Chord character_chord(char32_t character);
Chord ctrl_chord(char letter);
Chord named_chord(NamedKey key);

// A chord as the configuration writes it: "Shift+!", "Alt+1", "Ctrl+K", "F5",
// "Shift+Up", "q".
std::string chord_text(const Chord& chord);

// What the terminal sends for a chord written in the configuration, or why
// no terminal can send it apart from other keys ("Shift+1" arrives as the
// character Shift types, "Ctrl+Shift+K" as "Ctrl+K").
using ChordReading = std::variant<Chord, std::string>;
ChordReading read_chord(std::string_view text);

}  // namespace quorvane::tui
