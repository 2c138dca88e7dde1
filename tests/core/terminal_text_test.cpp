#include "text/terminal_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

TEST(TerminalTextTest, EscapesWhatATerminalActsOnAndKeepsTheRest) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"Apple Inc.", "Apple Inc."},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"a\rb\nc\td", "a\\x0db\\x0ac\\x09d"},
      {std::string("nul\0", 4), "nul\\x00"},
      {"del\x7f", "del\\x7f"},
      {"csi\xC2\x9B"
       "31m nbsp\xC2\xA0",
       "csi\\u009b31m nbsp\xC2\xA0"},
      {"cut\xC3 lone\x9B overlong\xC0\xAF", "cut\\xc3 lone\\x9b overlong\\xc0\\xaf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminal_text(c.text), c.shown) << c.text;
  }
  // Here the newline survives as a line break, while the carriage return before it becomes \x0d.
  EXPECT_EQ(terminal_lines("one\x1b[2J\ntwo\r\n"), "one\\x1b[2J\ntwo\\x0d\n");
}

TEST(TerminalTextTest, JsonKeepsItsTextAndEscapesDelAndC1) {
  EXPECT_EQ(escape_json_controls(R"({"a":"x)"
                                 "\x7f\xC2\x9D"
                                 R"(y\u001b","b":"é"})"),
            R"({"a":"x\u007f\u009dy\u001b","b":"é"})");
  EXPECT_EQ(escape_json_controls("[1,2]"), "[1,2]");
}

}  // namespace
}  // namespace quorvane
