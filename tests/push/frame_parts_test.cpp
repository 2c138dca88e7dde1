/*
 * Tests cut_push_frame, which splits a push frame into its messages, and announced_frame_size,
 * which reads a frame's total size from its first fragment. Both depend on a decimal length prefix
 * followed by a bar.
 */
#include "dxtrade/push/frame_parts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane {
namespace {

struct CutCase {
  const char* name;
  std::string frame;
  std::vector<std::string> parts;
};

// Copies the parts into owned strings so that a whole result can be compared at once.
std::vector<std::string> cut(const std::string& frame) {
  std::vector<std::string> parts;
  for (const std::string_view part : cut_push_frame(frame)) {
    parts.emplace_back(part);
  }
  return parts;
}

TEST(CutPushFrameTest, KeepsEveryLengthPrefixedMessageWhole) {
  const std::string uuid = "0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b";
  // A length counts UTF-16 units, not bytes: {"a":""} has 8, so é makes 9 and the emoji 10. A
  // length that overruns the frame or ends inside a surrogate pair is not used; the rest is cut at
  // every bar and the digits become a part themselves. In the handshake, 36 covers only the id,
  // while 45 covers the id, "30000", "X" and the bars.
  const std::vector<CutCase> cases = {
      {"empty frame", "", {}},
      {"one message", "7|{\"a\":1}", {"{\"a\":1}"}},
      {"two messages", "7|{\"a\":1}7|{\"b\":2}", {"{\"a\":1}", "{\"b\":2}"}},
      {"bar inside a string", "11|{\"a\":\"x|y\"}3|[1]", {"{\"a\":\"x|y\"}", "[1]"}},
      {"digits and bar inside a string", "14|{\"a\":\"x12|{}\"}", {"{\"a\":\"x12|{}\"}"}},
      // é is one UTF-16 unit in two bytes; 😀 is two units in four bytes.
      {"two-byte character", "9|{\"a\":\"\xC3\xA9\"}", {"{\"a\":\"\xC3\xA9\"}"}},
      {"surrogate pair",
       "10|{\"a\":\"\xF0\x9F\x98\x80\"}1|{",
       {"{\"a\":\"\xF0\x9F\x98\x80\"}", "{"}},
      {"trailing bar", "7|{\"a\":1}|", {"{\"a\":1}", ""}},
      {"handshake, prefix covers the id", "36|" + uuid + "|30000|X|", {uuid, "", "30000", "X"}},
      {"handshake, prefix covers all of it", "45|" + uuid + "|30000|X|", {uuid, "30000", "X", ""}},
      {"heartbeat padding", "1|X", {"X"}},
      {"no prefix: cut at every bar", "{\"a\":\"x|y\"}", {"{\"a\":\"x", "y\"}"}},
      {"length overruns the frame", "99|{\"a\":\"x|y\"}", {"99", "{\"a\":\"x", "y\"}"}},
      {"truncated second message", "7|{\"a\":1}20|{\"b\":", {"{\"a\":1}", "20", "{\"b\":"}},
      {"length ends inside a surrogate pair",
       "7|{\"a\":\"\xF0\x9F\x98\x80\"}",
       {"7", "{\"a\":\"\xF0\x9F\x98\x80\"}"}},
      {"huge length", "99999999999999999999999999|{}", {"99999999999999999999999999", "{}"}},
      {"digits without bar", "12", {"12"}},
      {"zero length", "0|1|x", {"", "x"}},
      {"lone bars", "||", {"", ""}},
  };
  for (const CutCase& c : cases) {
    EXPECT_EQ(cut(c.frame), c.parts) << c.name;
  }
}

// The first fragment of a message in pieces tells how much room the whole
// will need: its length prefix and at least a byte per announced unit.
TEST(AnnouncedFrameSizeTest, ReadsTheLengthPrefixOfTheFirstFragment) {
  // The size is prefix plus announced length: "7|" gives 2 + 7 = 9. Zero means no usable
  // announcement: no digits, no bar yet, a number too large, or a total over the limit, as with 3
  // + 95 = 98 against 96.
  const struct {
    const char* fragment;
    std::size_t limit;
    std::size_t size;
  } cases[] = {
      {"7|{\"a\"", 100, 9}, {"11534336|{\"body\":[", 64u << 20, 11534345},
      {"7|", 100, 9},       {"{\"a\":1}", 100, 0},
      {"77", 100, 0},       {"|{}", 100, 0},
      {"95|{", 96, 0},      {"99999999999999999999999999|", 100, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fragment);
    EXPECT_EQ(announced_frame_size(c.fragment, c.limit), c.size);
  }
}

}  // namespace
}  // namespace quorvane
