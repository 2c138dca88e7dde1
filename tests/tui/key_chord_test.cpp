/*
 * Checks that a chord written in the configuration is read as the key press a terminal can really
 * deliver. read_chord returns either a Chord or the reason it was refused, and chord_text writes a
 * chord back in one standard spelling, however it was typed.
 */
#include "keys/key_chord.hpp"

#include <gtest/gtest.h>

namespace quorvane::tui {
namespace {

Chord alt(Chord chord) {
  chord.alt = true;
  return chord;
}

Chord shifted(NamedKey key) {
  Chord chord = named_chord(key);
  chord.shift = true;
  return chord;
}

TEST(KeyChordTest, ConfiguredChordsReadAsWhatTheTerminalSends) {
  const struct {
    const char* text;
    Chord chord;
    const char* canonical;
  } cases[] = {
      {"Shift+!", character_chord('!'), "Shift+!"},
      {"Shift+@", character_chord('@'), "Shift+@"},
      {"Alt+1", alt(character_chord('1')), "Alt+1"},
      {"Ctrl+K", ctrl_chord('k'), "Ctrl+K"},
      {"ctrl+k", ctrl_chord('k'), "Ctrl+K"},
      {"F5", named_chord(NamedKey::F5), "F5"},
      {"Shift+F5", shifted(NamedKey::F5), "Shift+F5"},
      {"Shift+C", character_chord('C'), "Shift+C"},
      {"Shift+c", character_chord('C'), "Shift+C"},
      {"C", character_chord('C'), "Shift+C"},
      {"c", character_chord('c'), "c"},
      {"Alt+Shift+!", alt(character_chord('!')), "Alt+Shift+!"},
      {"Shift++", character_chord('+'), "Shift++"},
      {"Shift+Tab", named_chord(NamedKey::BackTab), "BackTab"},
      {"Ctrl+I", named_chord(NamedKey::Tab), "Tab"},
      {"Ctrl+Space", Chord{NamedKey::None, '@', true, false, false}, "Ctrl+@"},
      {"Alt+é", alt(character_chord(U'é')), "Alt+é"},
      {"Up", named_chord(NamedKey::Up), "Up"},
  };
  for (const auto& c : cases) {
    const ChordReading reading = read_chord(c.text);
    // The streamed std::get runs only when the check fails; on success the variant holds no string
    // and it would throw.
    ASSERT_TRUE(std::holds_alternative<Chord>(reading))
        << c.text << ": " << std::get<std::string>(reading);
    EXPECT_EQ(std::get<Chord>(reading), c.chord) << c.text;
    EXPECT_EQ(chord_text(std::get<Chord>(reading)), c.canonical) << c.text;
  }
}

// These combinations reach a program as the same bytes as another key, or not at all, so binding
// them would never work as written. Unknown modifiers, unknown keys and an empty text are refused
// as well, each with its own reason.
TEST(KeyChordTest, ChordsNoTerminalSendsApartAreRefusedWithTheReason) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"Shift+1",
       "a terminal sends Shift+1 as the character Shift types on the keyboard; write that "
       "character (\"Shift+!\" for Shift+1 on a US keyboard)"},
      {"Ctrl+Shift+K", "a terminal sends Ctrl+Shift with a letter as Ctrl with the letter"},
      {"Ctrl+1", "a terminal cannot send Ctrl+1"},
      {"Ctrl+Tab", "a terminal cannot send Ctrl+Tab"},
      {"Shift+Enter", "a terminal sends Enter the same with or without Ctrl and Shift"},
      {"Hyper+K", "`Hyper` is not a modifier (Ctrl, Alt or Shift)"},
      {"F13", "`F13` is not a key"},
      {"", "no key given"},
  };
  for (const auto& c : cases) {
    const ChordReading reading = read_chord(c.text);
    ASSERT_TRUE(std::holds_alternative<std::string>(reading)) << c.text;
    EXPECT_EQ(std::get<std::string>(reading), c.reason) << c.text;
  }
}

}  // namespace
}  // namespace quorvane::tui
