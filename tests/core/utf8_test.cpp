#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvane {
namespace {

TEST(Utf8Test, Validity) {
  EXPECT_TRUE(is_valid_utf8("plain"));
  EXPECT_TRUE(is_valid_utf8("caf\xC3\xA9 \xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("\xC3"));              // cut sequence
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // beyond U+10FFFF
}

TEST(Utf8Test, PrefixNeverSplitsACharacter) {
  EXPECT_EQ(utf8_prefix("h\xC3\xA9llo", 2), "h\xC3\xA9");
  EXPECT_EQ(utf8_prefix("ab", 5), "ab");
  EXPECT_EQ(utf8_prefix("a\xFF"
                        "b",
                        2),
            "a\xEF\xBF\xBD");
  EXPECT_EQ(utf8_prefix("\xF0\x9F\x98\x80x", 1), "\xF0\x9F\x98\x80");
}

TEST(Utf8Test, Utf16Length) {
  EXPECT_EQ(utf16_length("abc"), 3u);
  EXPECT_EQ(utf16_length("\xC3\xA9"), 1u);
  EXPECT_EQ(utf16_length("\xF0\x9F\x98\x80"), 2u);
  EXPECT_EQ(utf16_length("\xFF"), 1u);
}

TEST(Utf8Test, Utf16PrefixSize) {
  const struct {
    const char* text;
    std::size_t units;
    std::optional<std::size_t> bytes;
  } cases[] = {
      {"abc", 2, 2},
      {"abc", 3, 3},
      {"abc", 4, std::nullopt},                // shorter than asked
      {"\xC3\xA9x", 1, 2},                     // e-acute is one unit, two bytes
      {"\xF0\x9F\x98\x80x", 2, 4},             // an emoji is a surrogate pair
      {"\xF0\x9F\x98\x80x", 1, std::nullopt},  // a boundary inside the pair
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16_prefix_size(c.text, c.units), c.bytes) << c.text << " " << c.units;
  }
}

// Long ASCII runs are read eight bytes at a time; whatever follows a run of
// any length is still judged and counted as a character of its own.
TEST(Utf8Test, WhatFollowsAnAsciiRunOfAnyLength) {
  const struct {
    const char* name;
    std::string sequence;
    bool valid;
    std::size_t units;  // UTF-16 units it counts as
  } cases[] = {
      {"e-acute", "\xC3\xA9", true, 1},       {"euro sign", "\xE2\x82\xAC", true, 1},
      {"emoji", "\xF0\x9F\x98\x80", true, 2}, {"invalid byte", "\xFF", false, 1},
      {"cut sequence", "\xC3", false, 1},
  };
  for (const auto& c : cases) {
    for (std::size_t run = 0; run <= 20; ++run) {
      SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(run) + " ASCII bytes");
      const std::string text = std::string(run, 'a') + c.sequence + "0123456789";
      EXPECT_EQ(is_valid_utf8(text), c.valid);
      EXPECT_EQ(utf16_length(text), run + c.units + 10);
      EXPECT_EQ(utf16_prefix_size(text, run), run);
      EXPECT_EQ(utf16_prefix_size(text, run + c.units), run + c.sequence.size());
      EXPECT_EQ(utf16_prefix_size(text, run + c.units + 10), text.size());
      EXPECT_EQ(utf16_prefix_size(text, run + c.units + 11), std::nullopt);
    }
  }
}

}  // namespace
}  // namespace quorvane
