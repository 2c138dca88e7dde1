/*
 * Converts between key texts such as "Ctrl+Alt+x" and Chord values that stand for what a terminal
 * delivers. read_chord splits off the modifiers, then tries the rest as a single character, as
 * Space and as a key name. Spellings that arrive as the same input are folded into one chord or
 * refused with a reason, because bindings are later matched by comparing chords. chord_text goes
 * the other way, for messages.
 */
#include "keys/key_chord.hpp"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <utility>
#include <vector>

#include "text/utf8.hpp"

namespace quorvane::tui {

namespace {

// The size must equal the number of rows: with too few, the array would end in entries with empty
// names. These spellings are also the ones chord_text prints, hence "Esc".
constexpr std::array<std::pair<NamedKey, std::string_view>, 27> kKeyNames = {{
    {NamedKey::Up, "Up"},
    {NamedKey::Down, "Down"},
    {NamedKey::Left, "Left"},
    {NamedKey::Right, "Right"},
    {NamedKey::Home, "Home"},
    {NamedKey::End, "End"},
    {NamedKey::PageUp, "PageUp"},
    {NamedKey::PageDown, "PageDown"},
    {NamedKey::Insert, "Insert"},
    {NamedKey::Delete, "Delete"},
    {NamedKey::Tab, "Tab"},
    {NamedKey::BackTab, "BackTab"},
    {NamedKey::Enter, "Enter"},
    {NamedKey::Escape, "Esc"},
    {NamedKey::Backspace, "Backspace"},
    {NamedKey::F1, "F1"},
    {NamedKey::F2, "F2"},
    {NamedKey::F3, "F3"},
    {NamedKey::F4, "F4"},
    {NamedKey::F5, "F5"},
    {NamedKey::F6, "F6"},
    {NamedKey::F7, "F7"},
    {NamedKey::F8, "F8"},
    {NamedKey::F9, "F9"},
    {NamedKey::F10, "F10"},
    {NamedKey::F11, "F11"},
    {NamedKey::F12, "F12"},
}};

// Characters that Shift types on a US keyboard, written "Shift+!" by the
// configuration; a character is what arrives whatever the layout.
constexpr std::string_view kShiftedSymbols = "~!@#$%^&*()_+{}|:\"<>?";

std::string utf8(char32_t character) {
  return utf8_from_code_points(std::u32string_view(&character, 1));
}

// The one character of a UTF-8 text, or 0.
char32_t single_character(std::string_view text) {
  const std::u32string code_points = utf8_code_points(text);
  // Zero stands for "not one character", so longer names go on to the name lookup. U+FFFD, the
  // Unicode replacement character, is not taken as a key.
  return code_points.size() == 1 && code_points[0] != 0xFFFD ? code_points[0] : 0;
}

std::optional<NamedKey> key_named(std::string_view name) {
  for (const auto& [key, key_name] : kKeyNames) {
    if (key_name.size() == name.size()) {
      bool same = true;
      for (std::size_t i = 0; i < name.size(); ++i) {
        // The cast matters because tolower is undefined for negative char values, which bytes
        // beyond ASCII can be.
        same = same && std::tolower(static_cast<unsigned char>(name[i])) ==
                           std::tolower(static_cast<unsigned char>(key_name[i]));
      }
      if (same) {
        return key;
      }
    }
  }
  // An alias outside the table, accepted in these two spellings; the table's own names match in
  // any case.
  if (name == "Escape" || name == "escape") {
    return NamedKey::Escape;
  }
  return std::nullopt;
}

// Only the part is lowered, so the name must be passed in lower case.
bool is_modifier(std::string_view part, std::string_view name) {
  if (part.size() != name.size()) {
    return false;
  }
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(part[i])) != name[i]) {
      return false;
    }
  }
  return true;
}

// The bytes 0 and 28 to 31 are Ctrl with these characters.
std::optional<Chord> ctrl_with_symbol(char32_t character) {
  switch (character) {
    case ' ':
    case '@':
      // Ctrl+Space and Ctrl+@ are the same byte 0, so both become the chord with '@'.
      return Chord{NamedKey::None, '@', true, false, false};
    case '[':
      // Ctrl+[ is byte 27, which is Escape itself; the result therefore carries no ctrl flag.
      return named_chord(NamedKey::Escape);
    case '\\':
    case ']':
    case '^':
    case '_':
      return Chord{NamedKey::None, character, true, false, false};
    default:
      return std::nullopt;
  }
}

}  // namespace

Chord character_chord(char32_t character) {
  return Chord{NamedKey::None, character, false, false, false};
}

// Lowering the letter makes Ctrl+A and Ctrl+a equal when chords are compared.
Chord ctrl_chord(char letter) {
  return Chord{NamedKey::None,
               static_cast<char32_t>(std::tolower(static_cast<unsigned char>(letter))), true, false,
               false};
}

Chord named_chord(NamedKey key) {
  return Chord{key, 0, false, false, false};
}

std::string chord_text(const Chord& chord) {
  std::string text;
  if (chord.ctrl) {
    text += "Ctrl+";
  }
  if (chord.alt) {
    text += "Alt+";
  }
  if (chord.key != NamedKey::None) {
    if (chord.shift) {
      text += "Shift+";
    }
    for (const auto& [key, name] : kKeyNames) {
      if (key == chord.key) {
        return text + std::string(name);
      }
    }
    return text;
  }
  const char32_t c = chord.character;
  if (chord.ctrl) {
    // Control letters are stored in lower case but shown as usual, "Ctrl+A". Characters from 0x80
    // up skip toupper, which is defined for single-byte values only.
    return text + utf8(c < 0x80 ? static_cast<char32_t>(std::toupper(static_cast<int>(c))) : c);
  }
  // A character chord has no shift flag, so Shift is worked out from the character: 'A' prints as
  // "Shift+A" and '!' as "Shift+!". read_chord turns both back into the same chord.
  if ((c >= 'A' && c <= 'Z') ||
      (c < 0x80 && kShiftedSymbols.find(static_cast<char>(c)) != std::string_view::npos)) {
    text += "Shift+";
  }
  if (c == ' ') {
    return text + "Space";
  }
  return text + utf8(c);
}

ChordReading read_chord(std::string_view text) {
  // The last part is the key; a '+' key is written "Shift++" or "+".
  std::vector<std::string_view> modifiers;
  std::string_view key = text;
  while (true) {
    const auto plus = key.find('+');
    // A plus at the very start or end belongs to the key. "Ctrl++" splits into "Ctrl" and "+",
    // while "Ctrl+" stays whole and is refused further down as an unknown key.
    if (plus == std::string_view::npos || plus + 1 >= key.size() || plus == 0) {
      break;
    }
    modifiers.push_back(key.substr(0, plus));
    key.remove_prefix(plus + 1);
  }
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  for (std::string_view modifier : modifiers) {
    if (is_modifier(modifier, "ctrl") || is_modifier(modifier, "control")) {
      ctrl = true;
    } else if (is_modifier(modifier, "alt") || is_modifier(modifier, "meta")) {
      alt = true;
    } else if (is_modifier(modifier, "shift")) {
      shift = true;
    } else {
      // Modifiers are checked before the key, so "Foo+Bar" complains about Foo. Repeating a
      // modifier has no further effect.
      return fmt::format("`{}` is not a modifier (Ctrl, Alt or Shift)", modifier);
    }
  }
  if (text.empty()) {
    return std::string("no key given");
  }
  if (key.empty()) {
    return std::string("no key after the modifiers");
  }

  // A UTF-8 character takes at most four bytes. "Esc" is short enough too, but it has three
  // characters, gives 0 and goes on to the names. The second test turns away longer keys that
  // decode to an ASCII character, which needs just one byte.
  if (const char32_t character = key.size() <= 4 ? single_character(key) : 0;
      character != 0 && !(key.size() > 1 && character < 0x80)) {
    Chord chord = character_chord(character);
    if (character >= 'a' && character <= 'z' && shift) {
      // Shift is folded into the character: "Shift+c" becomes 'C' with the flag clear, equal to
      // the chord for "C".
      chord.character = character - 'a' + 'A';
    } else if (character >= 'A' && character <= 'Z' && !shift && !ctrl) {
      // "C" types what "Shift+C" types.
    } else if (shift && character < 0x80 && !std::isalpha(static_cast<int>(character)) &&
               kShiftedSymbols.find(static_cast<char>(character)) == std::string_view::npos) {
      // Which character Shift+1 produces depends on the keyboard layout, so it is refused rather
      // than guessed.
      return fmt::format(
          "a terminal sends Shift+{} as the character Shift types on the keyboard; write that "
          "character (\"Shift+!\" for Shift+1 on a US keyboard)",
          std::string(key));
    }
    if (ctrl) {
      if (shift) {
        return std::string("a terminal sends Ctrl+Shift with a letter as Ctrl with the letter");
      }
      // Characters beyond ASCII are replaced by 0 because isalpha is undefined for values that do
      // not fit an unsigned char.
      if (std::isalpha(static_cast<int>(character < 0x80 ? character : 0))) {
        // Ctrl with H, I, J and M is what Backspace, Tab and Enter send.
        const char letter = static_cast<char>(std::tolower(static_cast<int>(character)));
        if (letter == 'i') {
          // The ctrl flag is dropped with the letter, so "Ctrl+I" equals "Tab" and bind_hotkeys
          // refuses it as the view's own key.
          chord = named_chord(NamedKey::Tab);
        } else if (letter == 'm' || letter == 'j') {
          chord = named_chord(NamedKey::Enter);
        } else if (letter == 'h') {
          chord = named_chord(NamedKey::Backspace);
        } else {
          chord = ctrl_chord(letter);
        }
      } else if (const auto symbol = ctrl_with_symbol(character)) {
        chord = *symbol;
      } else {
        return fmt::format("a terminal cannot send Ctrl+{}", std::string(key));
      }
    }
    // Set last, because the branches above may replace the whole chord and clear its flags:
    // "Ctrl+Alt+M" ends as Alt+Enter.
    chord.alt = alt;
    return chord;
  }

  if (is_modifier(key, "space")) {
    if (shift) {
      return std::string("a terminal sends Shift+Space as Space");
    }
    // Uses the same '@' chord as ctrl_with_symbol, so "Ctrl+Space" and "Ctrl+@" count as one key.
    Chord chord = ctrl ? Chord{NamedKey::None, '@', true, false, false} : character_chord(' ');
    chord.alt = alt;
    return chord;
  }
  const auto named = key_named(key);
  if (!named) {
    return fmt::format("`{}` is not a key", std::string(key));
  }
  Chord chord = named_chord(*named);
  switch (*named) {
    case NamedKey::Tab:
      if (ctrl) {
        return std::string("a terminal cannot send Ctrl+Tab");
      }
      // Shift+Tab becomes BackTab with the shift flag clear, the form view_action looks for.
      chord = shift ? named_chord(NamedKey::BackTab) : chord;
      break;
    case NamedKey::Enter:
    case NamedKey::Escape:
    case NamedKey::Backspace:
    case NamedKey::BackTab:
      // Refused instead of silently dropping the modifier, which would bind the plain key. Alt
      // passes, so "Alt+Enter" is valid.
      if (ctrl || shift) {
        return fmt::format("a terminal sends {} the same with or without Ctrl and Shift",
                           std::string(key));
      }
      break;
    default:
      // The remaining keys, such as arrows and function keys, keep their modifiers as flags:
      // "Ctrl+Shift+F5" sets both.
      chord.ctrl = ctrl;
      chord.shift = shift;
      break;
  }
  chord.alt = alt;
  return chord;
}

}  // namespace quorvane::tui
