/*
 * Checks the text form that debug_form gives to numbers, strings, optionals, lists and maps.
 * Tables pin exact output for chosen values, a random run checks properties that hold for
 * arbitrary bytes, and a last test checks that containers apply the same forms to what they hold.
 */
#include "state/debug_form.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "text/utf8.hpp"

namespace quorvane {
namespace {

// The rows on each side of a limit fix where the notation changes: 9999999999999998.0 is written
// out but 1e16 is not, and 0.0001 is written out but 1e-5 is not. Plain notation keeps at least
// one digit after the point. Negative zero keeps its sign, whereas NaN shows none.
TEST(DebugFormTest, NumbersUseTheShortestExactFormWithAFraction) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {1.0, "1.0"},
      {0.1, "0.1"},
      {1234.5, "1234.5"},
      {-0.1, "-0.1"},
      {100.0, "100.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456789.125, "123456789.125"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e16"},
      {-1.5e16, "-1.5e16"},
      {1e-4, "0.0001"},
      {0.00012, "0.00012"},
      {1e-5, "1e-5"},
      {-1.2345e-7, "-1.2345e-7"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "NaN"},
      {-std::nan(""), "NaN"},
  };
  for (const auto& test_case : cases) {
    EXPECT_EQ(debug_form(test_case.value), test_case.expected) << test_case.expected;
  }
}

TEST(DebugFormTest, TextsAreQuotedWithEscapes) {
  const struct {
    // A std::string and not a char pointer, because one row holds a zero byte in its middle. That
    // row passes the length 7, without which the text would end after "nul".
    std::string text;
    const char* expected;
  } cases[] = {
      {"AAPL", R"("AAPL")"},
      {"", R"("")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"it's", R"("it's")"},
      {"a\nb\tc\rd", R"("a\nb\tc\rd")"},
      {std::string("nul\0end", 7), R"("nul\0end")"},
      {"\x01\x1b\x7f", R"("\u{1}\u{1b}\u{7f}")"},
      {"\xC2\x85", R"("\u{85}")"},
      {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
       "\"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\""},
      {"e\xCC\x81", R"("e\u{301}")"},
      {"zero\xE2\x80\x8Bwidth", R"("zero\u{200b}width")"},
      {"\xEF\xBB\xBF"
       "bom",
       R"("\u{feff}bom")"},
      {"bad\xFF", "\"bad\xEF\xBF\xBD\""},
  };
  for (const auto& test_case : cases) {
    EXPECT_EQ(debug_form(test_case.text), test_case.expected);
  }
}

// The seed is fixed so that a failing round can be repeated. Lengths run from 0 to 39, so the
// empty string is covered too.
TEST(DebugFormTest, AnyBytesGiveValidTextWithoutRawControls) {
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(static_cast<std::size_t>(round % 40), '\0');
    for (char& c : bytes) {
      c = static_cast<char>(byte(random));
    }
    const std::string shown = debug_form(bytes);
    ASSERT_TRUE(is_valid_utf8(shown));
    // Must stop the test on failure, since front() and back() below need a string that is not
    // empty.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.front(), '"');
    EXPECT_EQ(shown.back(), '"');
    EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](char c) {
      // Without the cast, bytes from 0x80 up would be negative where char is signed and would
      // wrongly count as control characters.
      return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    }));
  }
}

TEST(DebugFormTest, OptionalsListsAndMapsNest) {
  EXPECT_EQ(debug_form(std::optional<std::string>()), "None");
  EXPECT_EQ(debug_form(std::optional<std::string>("A")), R"(Some("A"))");
  EXPECT_EQ(debug_form(std::optional<double>(1.0)), "Some(1.0)");
  EXPECT_EQ(debug_form(std::vector<std::string>()), "[]");
  EXPECT_EQ(debug_form(std::vector<std::string>{"X", "Y"}), R"(["X", "Y"])");
  // Keys come out in the map's sorted order, and an empty inner map still prints as a pair of
  // braces.
  EXPECT_EQ(debug_form(std::map<std::string, std::map<std::string, std::string>>{
                {"A", {{"OPTION", "CBOE"}, {"STOCK", "SMART"}}}, {"B", {}}}),
            R"({"A": {"OPTION": "CBOE", "STOCK": "SMART"}, "B": {}})");
  EXPECT_EQ(debug_form(std::optional<std::map<std::string, std::string>>(
                std::map<std::string, std::string>{{"k", "v"}})),
            R"(Some({"k": "v"}))");
}

}  // namespace
}  // namespace quorvane
