/*
 * Checks the wire layer against literal bytes: length-prefixed frames, NUL-terminated fields and
 * version ranges. The framing tests feed a stream in pieces through append, or through room and
 * commit, and drain it with next until no frame is ready. The field tests build payloads with
 * FieldWriter or by hand and take them apart with FieldReader, which moves forward one field per
 * read and keeps its first failure until asked. The expected strings carry the s suffix because a
 * plain literal would end at its first NUL.
 */
#include "tws/wire.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tws {
namespace {

using namespace std::string_literals;

TEST(Frame, PrefixesBigEndianLength) {
  // The prefix counts the payload alone, not its own four bytes: "v100..193" has 9 characters,
  // hence 00 00 00 09.
  EXPECT_EQ(frame("v100..193"), "\x00\x00\x00\x09v100..193"s);
  // Most significant byte first: 1 * 65536 + 2 * 256 + 3 = 66051, which is 0x010203.
  EXPECT_EQ(frame_length("\x00\x01\x02\x03"s), 0x010203u);
}

TEST(FrameSplitter, ReassemblesFramesSplitAtEveryByte) {
  // An octal escape takes at most three digits, so "\0001" is a NUL followed by the digit 1, where
  // "\01" would be a single character. The first payload is joined from two literals for the same
  // reason. The three frames take 9, 9 and 4 bytes.
  const std::string stream = frame("61\0"s + "3\0"s) + frame("62\0001\0"s) + frame("");
  FrameSplitter splitter;
  std::vector<std::string> payloads;
  std::string payload;
  for (char byte : stream) {
    // One byte at a time cuts the stream inside every prefix and payload, so the splitter has to
    // keep both kinds of fragment between calls.
    splitter.append(std::string_view(&byte, 1));
    while (splitter.next(payload) == FrameStatus::Ready) {
      payloads.push_back(payload);
    }
  }
  ASSERT_EQ(payloads.size(), 3u);
  EXPECT_EQ(payloads[0], "61\0003\0"s);
  EXPECT_EQ(payloads[1], "62\0001\0"s);
  // A frame of length zero is a message of its own and is ready once its fourth prefix byte is in.
  EXPECT_EQ(payloads[2], "");
  EXPECT_EQ(splitter.buffered(), 0u);
}

// A reader receives straight into the splitter in reads of any size, and a
// frame far longer than one read still comes whole.
TEST(FrameSplitter, FramesReceivedIntoItsRoomComeWhole) {
  // Longer than the largest read below, 65,536 bytes, so this frame needs at least five reads at
  // any of the sizes.
  const std::string big(300'000, 'x');
  const std::string stream = frame("61\0"s) + frame(big) + frame("62\0001\0"s) + frame("");
  for (const std::size_t read_size : {1UL, 5UL, 4096UL, 65'536UL}) {
    FrameSplitter splitter;
    std::vector<std::string> payloads;
    for (std::size_t at = 0; at < stream.size();) {
      // The room may be larger than asked for, and the last read may fill less of it, so commit
      // has to be told the number of bytes really written.
      const std::span<char> room = splitter.room(read_size);
      ASSERT_GE(room.size(), read_size);
      const std::size_t got = std::min(read_size, stream.size() - at);
      std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), got, room.begin());
      splitter.commit(got);
      at += got;
      // This view does not own its characters; emplace_back copies them into a string before the
      // splitter is touched again.
      std::string_view payload;
      while (splitter.next(payload) == FrameStatus::Ready) {
        payloads.emplace_back(payload);
      }
    }
    ASSERT_EQ(payloads.size(), 4U) << read_size;
    EXPECT_EQ(payloads[0], "61\0"s);
    EXPECT_EQ(payloads[1], big);
    EXPECT_EQ(payloads[2], "62\0001\0"s);
    EXPECT_EQ(payloads[3], "");
    EXPECT_EQ(splitter.buffered(), 0U);
  }
}

TEST(FrameSplitter, RefusesLengthBeyondProtocolLimit) {
  FrameSplitter splitter;
  // The prefix alone, 0x01000000 or 16,777,216 bytes, is enough for the refusal: no payload byte
  // has been appended.
  splitter.append("\x01\x00\x00\x00"s);
  std::string payload;
  EXPECT_EQ(splitter.next(payload), FrameStatus::TooLong);
}

TEST(FieldWriter, EncodesEachKindOfValue) {
  struct Case {
    FieldWriter writer;
    std::string expected;
  };
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it shows that 64-bit integers are
  // not written by way of one. An empty optional becomes an empty field, and 100.0 loses its
  // fraction. In the last row the NULs inside the text vanish, leaving "ab" with its terminator,
  // and the lone NUL leaves an empty field.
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
  // Sixteen fields, in the order of the sixteen reads below; a read added or dropped shifts all
  // that follow. Empty text is 0 to the plain number reads but nullopt to the _max and decimal
  // ones, which also give nullopt for their sentinels.
  const std::string payload =
      "17\0\0-3\0002147483647\0\0001.5\0001.7976931348623157E308\0001.7976931348623157e+308\0"
      "\0001\0true\0"
      "0\0\0009223372036854775807\0-100\0x\0"s;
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

// Fields of every length on either side of the eight bytes looked at first,
// the last of them unterminated.
TEST(FieldReader, FindsEveryFieldEndWhateverItsLength) {
  std::string payload;
  for (std::size_t length = 0; length <= 20; ++length) {
    // Each length has its own letter, 'a' for 0 up to 'u' for 20, so a field that started or ended
    // in the wrong place would show.
    payload += std::string(length, static_cast<char>('a' + length)) + '\0';
  }
  payload += "tail";
  FieldReader r(payload);
  for (std::size_t length = 0; length <= 20; ++length) {
    EXPECT_EQ(r.read_raw(), std::string(length, static_cast<char>('a' + length)));
  }
  EXPECT_TRUE(r.ok());
  // The 21 terminated fields are numbered 0 to 20, so the tail is field 21. It reads as empty, not
  // as "tail", because a field without its NUL may have been cut short.
  EXPECT_EQ(r.read_raw(), "");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.failure(), "field 21 is not terminated");
}

// Numbers are read as std::from_chars reads them: the short forms that are
// read without it must give the very same values and refusals.
TEST(FieldReader, ReadsNumbersAsTheGeneralConversionDoes) {
  // The list sits on the edges: 9 and 10 digits, 15 and 16 digits, both ends of the int range, and
  // signs and points in odd places. '/' and ':' are the characters just before '0' and just after
  // '9', which a digit test that is off by one would let through.
  std::vector<std::string> texts = {
      "0",
      "-0",
      "7",
      "-7",
      "007",
      "123456789",
      "-123456789",
      "1234567890",
      "2147483646",
      "-2147483648",
      "2147483648",
      "-",
      "--1",
      "1-",
      "12a",
      " 1",
      "1 ",
      "+1",
      "0x10",
      "1.5",
      "-1.5",
      ".5",
      "-.5",
      "5.",
      ".",
      "1..2",
      "1.2.3",
      "123456789012345",
      "1234567890123456",
      "0.1",
      "0.3",
      "100.07",
      "99999.999999999",
      "0.000000000000001",
      "1e5",
      "1E-3",
      "inf",
      "nan",
      "9007199254740993",
      "12345.678901234567",
      "1:",
      "/1",
      "1.:",
  };
  // A fixed start and unsigned arithmetic that wraps give the same 2000 texts on every run, so a
  // failure can be repeated.
  std::uint64_t state = 0x9E3779B97F4A7C15;
  for (int i = 0; i < 2000; ++i) {
    state = state * 6364136223846793005 + 1442695040888963407;
    const std::uint64_t digits = state >> 20;
    const std::string whole = std::to_string(digits % 10'000'000'000'000'000);
    // The point may fall before the first digit or after the last: "123" has four places, from
    // ".123" to "123.".
    const std::size_t point = (state >> 8) % (whole.size() + 1);
    texts.push_back((state & 1 ? "-" : "") + whole.substr(0, point) + "." + whole.substr(point));
  }
  for (const std::string& text : texts) {
    double expected_double = 0;
    // std::from_chars takes no leading plus, but the double reader accepts one, so it is cut off
    // here. The integer reader refuses it, so the integer comparison below keeps the whole text.
    const std::string_view unsigned_text =
        text.front() == '+' ? std::string_view(text).substr(1) : std::string_view(text);
    const auto [double_end, double_error] = std::from_chars(
        unsigned_text.data(), unsigned_text.data() + unsigned_text.size(), expected_double);
    // Conversion stops quietly at the first character it cannot use: "1.2.3" yields 1.2 without an
    // error. The text counts as a number when the end was reached too.
    const bool double_parses =
        double_error == std::errc() && double_end == unsigned_text.data() + unsigned_text.size();
    int expected_int = 0;
    const auto [int_end, int_error] =
        std::from_chars(text.data(), text.data() + text.size(), expected_int);
    const bool int_parses = int_error == std::errc() && int_end == text.data() + text.size();

    const std::string field = text + '\0';
    FieldReader doubles(field);
    const double read_double = doubles.read_double();
    EXPECT_EQ(doubles.ok(), double_parses) << text;
    if (double_parses) {
      // Comparing bits tells -0 from 0, which == does not, and lets a NaN equal itself.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(read_double),
                std::bit_cast<std::uint64_t>(expected_double))
          << text;
    }
    // A second reader, since the first has already moved past the field and may hold a failure.
    FieldReader ints(field);
    const int read_int = ints.read_int();
    EXPECT_EQ(ints.ok(), int_parses) << text;
    if (int_parses) {
      EXPECT_EQ(read_int, expected_int) << text;
    }
  }
}

TEST(FieldReader, ReadsUnsetFigureTextAsEmpty) {
  const std::string payload = "1.7976931348623157E308\0001500.25\0\0"s;
  FieldReader r(payload);
  EXPECT_EQ(r.read_figure_text(), "");
  // A figure that is set comes back as the text that was sent, not converted to a number and back.
  EXPECT_EQ(r.read_figure_text(), "1500.25");
  EXPECT_EQ(r.read_figure_text(), "");
  EXPECT_TRUE(r.ok());
}

TEST(FieldReader, RepairsInvalidUtf8InsteadOfFailing) {
  const std::string payload = "Caf\xC3\xA9\0bad\xFF\xC3(\0\xE2\x82\0"s;
  FieldReader r(payload);
  EXPECT_EQ(r.read_string(), "Caf\xC3\xA9");
  // 0xFF can never start a character, and 0xC3 needs a continuation byte that "(" is not. Each
  // becomes one U+FFFD, and the "(" is kept.
  EXPECT_EQ(r.read_string(), "bad\xEF\xBF\xBD\xEF\xBF\xBD(");
  EXPECT_EQ(r.read_string(), "\xEF\xBF\xBD\xEF\xBF\xBD");  // truncated sequence
  EXPECT_TRUE(r.ok());
}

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
    // Where this first read fails, as for "12x", the second must leave the failure alone, although
    // by then the message has no field 1.
    r.read_int();
    // The expected text also picks the second read: a case about a boolean needs read_bool, the
    // others read_double.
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
  // A lone number is accepted as a range too, with that number as its maximum.
  ASSERT_TRUE(single);
  EXPECT_EQ(single->max, 176);
  // No prefix letter, no minimum, bounds the wrong way round and trailing characters each make the
  // whole text invalid.
  for (const char* bad : {"", "100..193", "v..193", "v193..100", "vx", "v100..19x"}) {
    EXPECT_FALSE(parse_version_range(bad)) << bad;
  }
}

}  // namespace
}  // namespace tws
