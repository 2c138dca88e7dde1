/*
 * Pins the TWS wire encoding byte by byte: length-prefixed frames, NUL-terminated fields and the
 * version-range text. Field writing and field reading are each checked against literal bytes, so a
 * mistake made the same way on both sides would still show. The payloads contain NULs, hence the s
 * suffix, which keeps a literal's full length. Where a NUL precedes a digit it is spelled \000 or
 * the literal is split, since \0 would otherwise take the digit into its octal escape.
 */
#include "tws/wire.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tws {
namespace {

using namespace std::string_literals;

// The length counts the payload without its own four bytes: v100..193 has nine characters, so the
// header ends in 09.
TEST(Frame, PrefixesBigEndianLength) {
  EXPECT_EQ(frame("v100..193"), "\x00\x00\x00\x09v100..193"s);
  EXPECT_EQ(frame_length("\x00\x01\x02\x03"s), 0x010203u);
}

// The stream is 9 + 9 + 4 bytes, fed in 22 appends, so headers and payloads are both cut at every
// position. The empty frame is Ready once its header is in.
TEST(FrameSplitter, ReassemblesFramesSplitAtEveryByte) {
  const std::string stream = frame("61\0"s + "3\0"s) + frame("62\0001\0"s) + frame("");
  FrameSplitter splitter;
  std::vector<std::string> payloads;
  std::string payload;
  for (char byte : stream) {
    splitter.append(std::string_view(&byte, 1));
    while (splitter.next(payload) == FrameStatus::Ready) {
      payloads.push_back(payload);
    }
  }
  ASSERT_EQ(payloads.size(), 3u);
  EXPECT_EQ(payloads[0], "61\0003\0"s);
  EXPECT_EQ(payloads[1], "62\0001\0"s);
  EXPECT_EQ(payloads[2], "");
  EXPECT_EQ(splitter.buffered(), 0u);
}

// The header announces 16777216 bytes and nothing follows, so the refusal has to come from the
// length alone.
TEST(FrameSplitter, RefusesLengthBeyondProtocolLimit) {
  FrameSplitter splitter;
  splitter.append("\x01\x00\x00\x00"s);
  std::string payload;
  EXPECT_EQ(splitter.next(payload), FrameStatus::TooLong);
}

TEST(FieldWriter, EncodesEachKindOfValue) {
  struct Case {
    FieldWriter writer;
    std::string expected;
  };
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through one would show.
  // An empty optional still writes its terminator, which keeps later fields in position.
  const Case cases[] = {
      {FieldWriter().add(42).add(-7), "42\0-7\0"s},
      {FieldWriter().add(std::int64_t{9007199254740993}), "9007199254740993\0"s},
      {FieldWriter().add(12.5).add(100.0).add(0.1), "12.5\0"s + "100\0"s + "0.1\0"s},
      {FieldWriter().add(kUnsetDouble), "1.7976931348623157E308\0"s},
      {FieldWriter().add(kUnsetInt), "2147483647\0"s},
      {FieldWriter().add(true).add(false), "1\0000\0"s},
      {FieldWriter().add("AAPL").add_empty(), "AAPL\0\0"s},
      {FieldWriter().add(std::optional<int>()).add(std::optional<double>(2.5)), "\0002.5\0"s},
      {FieldWriter().add("a\0b"s), "ab\0"s},  // a NUL would split the field
      {FieldWriter().add("\0\0a\0\0b\0"s).add("\0"s), "ab\0\0"s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.writer.payload(), c.expected);
  }
}

TEST(FieldReader, ReadsValuesAndUnsetSentinels) {
  const std::string payload =
      "17\0\0-3\0002147483647\0\0001.5\0001.7976931348623157E308\0001.7976931348623157e+308\0"
      "\0001\0true\0"
      "0\0\0009223372036854775807\0-100\0x\0"s;
  // Each read takes the next field, so the calls must follow the payload's order. An empty field
  // is 0 to read_int and read_double but nullopt to the _max and decimal reads.
  FieldReader r(payload);
  EXPECT_EQ(r.read_int(), 17);
  EXPECT_EQ(r.read_int(), 0);  // empty
  EXPECT_EQ(r.read_int_max(), -3);
  EXPECT_EQ(r.read_int_max(), std::nullopt);  // int max
  EXPECT_EQ(r.read_int_max(), std::nullopt);  // empty
  EXPECT_EQ(r.read_double_max(), 1.5);
  EXPECT_EQ(r.read_double_max(), std::nullopt);  // double max
  EXPECT_EQ(r.read_double_max(), std::nullopt);  // double max, spelled otherwise
  EXPECT_EQ(r.read_double(), 0.0);               // empty
  EXPECT_TRUE(r.read_bool());
  EXPECT_TRUE(r.read_bool());
  EXPECT_FALSE(r.read_bool());
  EXPECT_EQ(r.read_decimal(), std::nullopt);  // empty
  EXPECT_EQ(r.read_decimal(), std::nullopt);  // 64-bit decimal sentinel
  EXPECT_EQ(r.read_decimal(), -100.0);
  EXPECT_EQ(r.read_string(), "x");
  EXPECT_TRUE(r.at_end());
  EXPECT_TRUE(r.ok());
}

// Each undecodable byte becomes one U+FFFD (EF BF BD). The lone C3 is replaced while the ( after
// it survives, and the cut-off E2 82 gives two.
TEST(FieldReader, RepairsInvalidUtf8InsteadOfFailing) {
  const std::string payload = "Caf\xC3\xA9\0bad\xFF\xC3(\0\xE2\x82\0"s;
  FieldReader r(payload);
  EXPECT_EQ(r.read_string(), "Caf\xC3\xA9");
  EXPECT_EQ(r.read_string(), "bad\xEF\xBF\xBD\xEF\xBF\xBD(");
  EXPECT_EQ(r.read_string(), "\xEF\xBF\xBD\xEF\xBF\xBD");  // truncated sequence
  EXPECT_TRUE(r.ok());
}

// The first failure sticks: after 12x fails in read_int, the second read finds no field left, yet
// the text still names field 0.
TEST(FieldReader, ReportsFirstUnreadableField) {
  struct Case {
    std::string payload;
    std::string failure;
  };
  const Case cases[] = {
      {"12x\0"s, "field 0 is not an integer: 12x"},
      {"1\0abc\0"s, "field 1 is not a number: abc"},
      {"1\0"s, "message ends before field 1"},
      {"1\0maybe\0"s, "field 1 is not a boolean: maybe"},
      {"99999999999\0"s, "field 0 is not an integer: 99999999999"},
      {"1\0002.5"s, "field 1 is not terminated"},
  };
  for (const Case& c : cases) {
    FieldReader r(c.payload);
    r.read_int();
    // The expected text also selects the second read, so a case for read_bool must mention
    // boolean.
    if (c.failure.find("boolean") != std::string::npos) {
      r.read_bool();
    } else {
      r.read_double();
    }
    ASSERT_FALSE(r.ok()) << c.failure;
    EXPECT_EQ(r.failure(), c.failure);
  }
}

TEST(VersionRange, ParsesAndFormats) {
  EXPECT_EQ(format_version_range({100, 193}), "v100..193");
  const auto range = parse_version_range("v100..193");
  ASSERT_TRUE(range);
  EXPECT_EQ(range->min, 100);
  EXPECT_EQ(range->max, 193);
  const auto single = parse_version_range("v176");
  ASSERT_TRUE(single);
  EXPECT_EQ(single->max, 176);
  // Refused are a missing v, a missing bound, a reversed range and anything but digits in a bound.
  for (const char* bad : {"", "100..193", "v..193", "v193..100", "vx", "v100..19x"}) {
    EXPECT_FALSE(parse_version_range(bad)) << bad;
  }
}

}  // namespace
}  // namespace tws
