/*
 * Checks how raw terminal bytes are turned into chords. feed takes bytes with their arrival time
 * and returns the chords they complete, keeping an unfinished escape sequence for the next call.
 * deadline tells when such a wait ends, and flush settles it once that time has come. The tests
 * pass the times in themselves, so no test has to sleep.
 */
#include "keys/key_decoder.hpp"

#include <gtest/gtest.h>

namespace quorvane::tui {
namespace {

using Clock = KeyDecoder::Clock;

Chord alt(Chord chord) {
  chord.alt = true;
  return chord;
}

Chord modified(NamedKey key, bool shift, bool alt_key, bool ctrl) {
  Chord chord = named_chord(key);
  chord.shift = shift;
  chord.alt = alt_key;
  chord.ctrl = ctrl;
  return chord;
}

// In the sequences the number after the semicolon is one more than the modifier bits: 2 means
// Shift and 5 means Ctrl. The literal for Alt+1 is split in two because a hex escape would
// otherwise take the 1 as another digit.
TEST(KeyDecoderTest, BytesBecomeTheChordsTheConfigurationWrites) {
  const struct {
    const char* bytes;
    std::vector<Chord> chords;
  } cases[] = {
      {"!", {character_chord('!')}},
      {"\x1b"
       "1",
       {alt(character_chord('1'))}},
      {"\x0b", {ctrl_chord('k')}},
      {"\x01", {ctrl_chord('a')}},
      {"\x03", {ctrl_chord('c')}},
      {"\x1b[15~", {named_chord(NamedKey::F5)}},
      {"\x1b[15;2~", {modified(NamedKey::F5, true, false, false)}},
      {"\x1bOP", {named_chord(NamedKey::F1)}},
      {"\x1b[1;5A", {modified(NamedKey::Up, false, false, true)}},
      {"\x1b[A\x1b[B", {named_chord(NamedKey::Up), named_chord(NamedKey::Down)}},
      {"\x1bOA", {named_chord(NamedKey::Up)}},
      {"\x1b[Z", {named_chord(NamedKey::BackTab)}},
      {"\t\r\x7f",
       {named_chord(NamedKey::Tab), named_chord(NamedKey::Enter),
        named_chord(NamedKey::Backspace)}},
      {"jk", {character_chord('j'), character_chord('k')}},
      {"\xc3\xa9", {character_chord(U'é')}},
      {"\x1b\xc3\xa9", {alt(character_chord(U'é'))}},
      {"\x1b\x0b", {alt(ctrl_chord('k'))}},
      {"\x1b[99~x", {character_chord('x')}},  // an unknown sequence is dropped
  };
  for (const auto& c : cases) {
    // A fresh decoder per case keeps leftover bytes from leaking into the next, and an empty
    // deadline afterwards shows that nothing is still waiting.
    KeyDecoder decoder;
    EXPECT_EQ(decoder.feed(c.bytes, Clock::now()), c.chords) << c.bytes;
    EXPECT_FALSE(decoder.deadline().has_value()) << c.bytes;
  }
}

// Esc sends the same byte that begins longer sequences, so it cannot be reported at once. At 10 ms
// flush still gives nothing; exactly at the deadline it gives Escape and clears the wait.
TEST(KeyDecoderTest, AnEscapeAloneIsEscOnlyOnceTheDelayHasPassed) {
  KeyDecoder decoder;
  const Clock::time_point start = Clock::now();
  EXPECT_TRUE(decoder.feed("\x1b", start).empty());
  ASSERT_TRUE(decoder.deadline().has_value());
  EXPECT_EQ(*decoder.deadline(), start + KeyDecoder::kEscapeDelay);
  EXPECT_TRUE(decoder.flush(start + std::chrono::milliseconds(10)).empty());
  EXPECT_EQ(decoder.flush(start + KeyDecoder::kEscapeDelay),
            std::vector<Chord>{named_chord(NamedKey::Escape)});
  EXPECT_FALSE(decoder.deadline().has_value());
}

TEST(KeyDecoderTest, ASequenceSplitAcrossReadsWithinTheDelayIsOneKey) {
  KeyDecoder decoder;
  const Clock::time_point start = Clock::now();
  EXPECT_TRUE(decoder.feed("\x1b[1", start).empty());
  EXPECT_EQ(decoder.feed("5~", start + std::chrono::milliseconds(5)),
            std::vector<Chord>{named_chord(NamedKey::F5)});
  // Alt+1 split the same way.
  EXPECT_TRUE(decoder.feed("\x1b", start).empty());
  EXPECT_EQ(decoder.feed("1", start + std::chrono::milliseconds(5)),
            std::vector<Chord>{alt(character_chord('1'))});
}

// No flush comes in between: feed itself sees that 40 ms is past the delay and settles the old
// Escape before it reads the 1. Within the delay the same bytes would be Alt+1.
TEST(KeyDecoderTest, EscThenAKeyAfterTheDelayAreTwoKeys) {
  KeyDecoder decoder;
  const Clock::time_point start = Clock::now();
  EXPECT_TRUE(decoder.feed("\x1b", start).empty());
  EXPECT_EQ(decoder.feed("1", start + std::chrono::milliseconds(40)),
            (std::vector<Chord>{named_chord(NamedKey::Escape), character_chord('1')}));
}

}  // namespace
}  // namespace quorvane::tui
