/*
 * Checks how a raw frame is split into a tracking id and a list of messages. A frame is a run of
 * parts, each led by its length and a bar, and a part may hold an id, a JSON envelope or something
 * to pass over. The tables compare the id and the kind names for well-formed, damaged and unframed
 * input. Two further tests look at the text kept inside a message and at the silence of the parser
 * while diagnostics are off.
 */
#include "dxtrade/push/push_frame.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "push_test_support.hpp"

namespace quorvane {
namespace {

using testing_support::framed;
using testing_support::kind_names;

// Its 36 characters match the prefix 36 used in the cases below.
const std::string kUuid = "0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b";

// The name labels failures, a nullopt id means none may be found, and kinds lists the messages in
// frame order.
struct FrameCase {
  const char* name;
  std::string frame;
  std::optional<std::string> tracking_id;
  std::vector<std::string> kinds;
};

TEST(ParsePushFrameTest, TrackingIdsAndMessageKinds) {
  const std::string switched = R"({"type":"ACCOUNT_SWITCHED","body":{"accountId":"A1"}})";
  const std::string other = R"({"type":"NEWS","body":{"headline":"a|b 12|{x}"}})";
  const std::string accounts = R"({"type":"ACCOUNTS","body":{}})";
  const std::string french =
      "{\"type\":\"INSTRUMENTS\",\"body\":[{\"symbol\":\"GLE\","
      "\"description\":\"Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale\"}]}";
  const std::string emoji = "{\"type\":\"X\",\"body\":\"\xF0\x9F\x93\x88|\xE6\x97\xA5\"}";
  // In the handshake rows the prefix may cover the id alone, 36 characters, or the tail
  // "|30000|X|" too, 36 + 9 = 45; both give the same id. Non-ASCII messages are followed by a
  // second one, which is found only if the first length was measured correctly. A part that fails
  // to parse is dropped without losing the messages around it, as the invalid UTF-8 row shows, and
  // a cut-off last part leaves the earlier message in place.
  const std::vector<FrameCase> cases = {
      {"tracking id alone", "36|" + kUuid, kUuid, {}},
      {"handshake, prefix covers the id", "36|" + kUuid + "|30000|X|", kUuid, {}},
      {"handshake, prefix covers all of it", "45|" + kUuid + "|30000|X|", kUuid, {}},
      {"handshake then a message",
       "36|" + kUuid + "|30000|X|" + framed(accounts),
       kUuid,
       {"Accounts"}},
      {"upper-case tracking id",
       "36|0F8E2C1A-3B4D-4E5F-8A9B-0C1D2E3F4A5B",
       "0F8E2C1A-3B4D-4E5F-8A9B-0C1D2E3F4A5B",
       {}},
      {"a G is no hexadecimal digit", "36|0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5G", std::nullopt, {}},
      {"second id in a frame is not taken",
       "36|" + kUuid + "36|aaaaaaaa-3b4d-4e5f-8a9b-0c1d2e3f4a5b",
       kUuid,
       {}},
      {"one message", framed(switched), std::nullopt, {"AccountSwitched"}},
      {"trailing bar", framed(switched) + "|", std::nullopt, {"AccountSwitched"}},
      {"several messages",
       framed(accounts) + framed(other) + framed(switched),
       std::nullopt,
       {"Accounts", "Unhandled", "AccountSwitched"}},
      {"bars and digits inside strings",
       framed(other) + framed(other),
       std::nullopt,
       {"Unhandled", "Unhandled"}},
      {"accented text",
       framed(french) + framed(switched),
       std::nullopt,
       {"Instruments", "AccountSwitched"}},
      {"characters outside the basic plane",
       framed(emoji) + framed(switched),
       std::nullopt,
       {"Unhandled", "AccountSwitched"}},
      {"array envelope",
       framed(R"(["ACCOUNT_SWITCHED",null,{"accountId":"A1"}])"),
       std::nullopt,
       {"AccountSwitched"}},
      {"heartbeat padding", "1|X", std::nullopt, {}},
      {"unframed message", switched, std::nullopt, {"AccountSwitched"}},
      {"unframed message with a bar in a string", other, std::nullopt, {}},
      {"truncated last message",
       framed(switched) + framed(accounts).substr(0, 20),
       std::nullopt,
       {"AccountSwitched"}},
      {"truncated message, then nothing", framed(switched).substr(0, 30), std::nullopt, {}},
      {"length too short", "10|" + switched, std::nullopt, {}},
      {"envelope without type", framed(R"({"body":1})"), std::nullopt, {}},
      {"repeated key", framed(R"({"type":"A","type":"B"})"), std::nullopt, {}},
      {"text after the value", framed(R"({"type":"A"} x)"), std::nullopt, {}},
      {"invalid UTF-8",
       framed("{\"type\":\"\xFF\"}") + framed(switched),
       std::nullopt,
       {"AccountSwitched"}},
      {"empty frame", "", std::nullopt, {}},
  };
  // EXPECT is used for both checks so that one bad frame reports its id and its kinds, and later
  // cases still run.
  for (const FrameCase& c : cases) {
    const PushFrame frame = parse_push_frame(c.frame);
    EXPECT_EQ(frame.tracking_id, c.tracking_id) << c.name;
    EXPECT_EQ(kind_names(frame.messages), c.kinds) << c.name;
  }
}

// The headline contains 12|{, which looks like the start of a new part. The second copy is
// inspected because a wrong split in the first would shift or lose it.
TEST(ParsePushFrameTest, MessageWithBarsInStringsKeepsItsText) {
  const std::string news = R"({"type":"NEWS","body":{"headline":"a|b 12|{x}"}})";
  const PushFrame frame = parse_push_frame(framed(news) + framed(news));
  ASSERT_EQ(frame.messages.size(), 2u);
  const auto& unhandled = std::get<push::Unhandled>(frame.messages[1]);
  EXPECT_EQ(unhandled.type, "NEWS");
  // at() throws when the key is missing, which fails the test instead of comparing against a null.
  EXPECT_EQ(unhandled.body.at("headline"), "a|b 12|{x}");
}

// The three parts, a non-JSON one, an unknown type and an order list, would each write lines with
// the switch on.
TEST(ParsePushFrameTest, NothingIsWrittenWhileTheSwitchIsOff) {
  // The variable cannot simply be cleared here, because the switch may already have been read by
  // an earlier test in this process.
  ASSERT_EQ(std::getenv("QUORVANE_DEBUG"), nullptr) << "run without QUORVANE_DEBUG";
  testing::internal::CaptureStderr();
  (void)parse_push_frame("7|garbage" + framed(R"({"type":"NEWS","body":1})") +
                         framed(R"({"type":"ORDERS","body":[]})"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace quorvane
