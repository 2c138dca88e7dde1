/*
 * Pins the framing of push messages, where a message follows its length and a bar and the length
 * counts UTF-16 code units. Batched messages are checked by cutting them apart again with the test
 * client's reader.
 */
#include "dxtrade/atmosphere_frames.hpp"

#include <gtest/gtest.h>

#include "test_clients.hpp"

namespace quorvane::sandbox::dxtrade {
namespace {

TEST(AtmosphereFrames, LengthPrefixCountsUtf16CodeUnits) {
  struct Case {
    std::string message;
    std::string expected;
  };
  // A bar inside a message is not escaped: "a|b" becomes "3|a|b", because the count alone tells
  // where it ends.
  const Case cases[] = {
      {"", "0|"},
      {"{\"a\":1}", "7|{\"a\":1}"},
      {"caf\xc3\xa9", "4|caf\xc3\xa9"},  // é: two bytes, one unit
      {"\xe2\x82\xac"
       "5",
       "2|\xe2\x82\xac"
       "5"},                                         // €: three bytes, one unit
      {"\xf0\x9f\x98\x80!", "3|\xf0\x9f\x98\x80!"},  // emoji: four bytes, a surrogate pair
      {"a|b", "3|a|b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(length_prefixed(c.message), c.expected) << c.message;
  }
}

TEST(AtmosphereFrames, HandshakeAndHeartbeatHaveTheAtmosphereShape) {
  const std::string id = "0f8c6d2e-3b1a-4c5d-9e7f-123456789abc";
  // 45 is the 36-character id, the 5 digits, the X and three bars.
  EXPECT_EQ(protocol_handshake_frame(id, 60000), "45|" + id + "|60000|X|");
  EXPECT_EQ(heartbeat_frame(), "1|X");
}

TEST(AtmosphereFrames, BatchedFrameCutsBackIntoItsMessages) {
  const std::vector<std::string> messages = {
      "{\"type\":\"QUOTE\",\"body\":[{\"symbol\":\"\xc3\x89T\xc3\x89\"}]}",
      "{\"type\":\"QUOTE\",\"body\":[{\"symbol\":\"\xf0\x9f\x9a\x80\"}]}",
      "{}",
  };
  auto cut = testing::cut_length_prefixed(batched_frame(messages));
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(*cut, messages);
}

}  // namespace
}  // namespace quorvane::sandbox::dxtrade
