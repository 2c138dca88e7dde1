// The "[ws]" diagnostic lines, with the switch on. The switch is read once per
// process, so these tests run in their own executable whose main sets
// QUORVANE_DEBUG before anything asks for it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dxtrade/push/push_dispatch.hpp"
#include "dxtrade/push/push_frame.hpp"
#include "dxtrade/push/ws_envelope.hpp"
#include "push_test_support.hpp"

namespace quorvane {
namespace {

using testing_support::framed;

// Repeats whole strings, so a two-byte character stays intact; zero times gives an empty string.
std::string repeat(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) {
    out += text;
  }
  return out;
}

// What parse_push_frame writes for the frame.
std::string frame_lines(const std::string& frame) {
  // Capturing must end before another capture starts, because GoogleTest allows one stderr
  // capturer at a time. The parsed frame is dropped since the written text is what counts.
  testing::internal::CaptureStderr();
  (void)parse_push_frame(frame);
  return testing::internal::GetCapturedStderr();
}

// What push_message_events writes for the (only) message of the frame.
std::string event_lines(const std::string& frame) {
  // Two captures in a row keep the sources apart: the first swallows what parsing writes, the
  // second holds just the lines of push_message_events.
  testing::internal::CaptureStderr();
  PushFrame parsed = parse_push_frame(frame);
  (void)testing::internal::GetCapturedStderr();
  // ADD_FAILURE is used because ASSERT macros need a function returning void. The first capture is
  // already closed here, so leaving early does not block the next case.
  if (parsed.messages.size() != 1) {
    ADD_FAILURE() << "expected one message in " << frame;
    return {};
  }
  testing::internal::CaptureStderr();
  (void)push_message_events(std::move(parsed.messages[0]));
  return testing::internal::GetCapturedStderr();
}

// A frame and the exact stderr text expected for it, line breaks included; an empty text means
// nothing may be written.
struct LinesCase {
  std::string frame;
  std::string lines;
};

// Because bytes and characters differ for this text, a cut or a count made in the wrong unit shows
// up in the expected lines.
const std::string kE = "\xC3\xA9";  // é: two bytes, one character

// Compares complete output, so the order of lines is checked as well: the "Got message" line comes
// first, then the raw body for the types that print one, then any failure.
TEST(PushDiagnosticsTest, FrameAndDecodingLines) {
  // The raw part is cut after 300 characters, never inside one.
  const std::string truncated = "{\"type\":\"" + repeat(kE, 400) + "\"";
  // The parser's own message is fetched here and spliced into the expected line, so the test does
  // not depend on its wording. The text must fail to parse for error() to be valid, which it does
  // for want of a closing brace.
  const std::string truncated_error = parse_ws_envelope(truncated).error().message();
  // The cut at 300 works out as 9 characters of {"type":" plus 291 two-byte ones. In the non-JSON
  // lines the number counts bytes while the cut counts characters: 250 copies of the two-byte
  // letter are reported as 500 but 200 are shown. Invalid bytes are counted as received, so two of
  // them give 2, and each is printed as one replacement character. Object keys come out sorted,
  // whatever their order in the frame.
  const std::vector<LinesCase> cases = {
      {framed(R"({"type":"NEWS","accountId":{"b":1,"a":[2]},"body":1})"),
       "[ws] Got message type=NEWS accountId={\"a\":[2],\"b\":1}\n"},
      {"5|hello", "[ws] Non-JSON frame part (5 chars): hello\n"},
      {"\xFF\xFE|x",
       "[ws] Non-JSON frame part (2 chars): \xEF\xBF\xBD\xEF\xBF\xBD\n"
       "[ws] Non-JSON frame part (1 chars): x\n"},
      {repeat(kE, 250), "[ws] Non-JSON frame part (500 chars): " + repeat(kE, 200) + "\n"},
      {framed(R"({"body":1})"),
       "[ws] Failed to parse envelope: missing field `type` | raw: {\"body\":1}\n"},
      {truncated, "[ws] Failed to parse envelope: " + truncated_error + " | raw: {\"type\":\"" +
                      repeat(kE, 291) + "\n"},
      {framed(R"({"type":"ACCOUNT_SWITCHED","body":{"accountId":"A1"}})"),
       "[ws] Got message type=ACCOUNT_SWITCHED accountId=null\n"
       "[ws] ACCOUNT_SWITCHED to A1\n"},
      {framed(R"({"type":"ACCOUNTS","accountId":"A","body":{"availableAccounts":null}})"),
       "[ws] Got message type=ACCOUNTS accountId=\"A\"\n"
       "[ws] Failed to parse ACCOUNTS body: invalid type: null, expected a sequence\n"},
      {framed(R"({"type":"ACCOUNT_METRICS","body":{"allMetrics":{"equity":"1"}}})"),
       "[ws] Got message type=ACCOUNT_METRICS accountId=null\n"
       "[ws] Failed to parse ACCOUNT_METRICS body: invalid type: string \"1\", expected f64\n"},
      {framed(R"({"type":"ACCOUNT_METRICS","body":{}})"),
       "[ws] Got message type=ACCOUNT_METRICS accountId=null\n"},
      {framed(R"({"type":"ORDERS","accountId":1,"body":{"orderId":1}})"),
       "[ws] Got message type=ORDERS accountId=1\n"
       "[ws] ORDERS raw body: {\"orderId\":1}\n"
       "[ws] Failed to parse ORDERS body: invalid type: map, expected a sequence\n"},
      {framed(R"({"type":"ORDERS","body":[{"orderId":1}]})"),
       "[ws] Got message type=ORDERS accountId=null\n"
       "[ws] ORDERS raw body: [{\"orderId\":1}]\n"},
      {framed(R"({"type":"POSITIONS","body":[{"quantity":"1"}]})"),
       "[ws] Got message type=POSITIONS accountId=null\n"
       "[ws] POSITIONS raw body: [{\"quantity\":\"1\"}]\n"
       "[ws] Failed to parse POSITIONS body: invalid type: string \"1\", expected f64\n"},
      {framed(R"({"type":"QUOTE","body":[{"symbol":"A","bid":"1.5"}]})"),
       "[ws] Got message type=QUOTE accountId=null\n"
       "[ws] Failed to parse QUOTE body: invalid type: string \"1.5\", expected f64\n"},
      {framed(R"({"type":"TRADE","body":[{"time":1.0E12}]})"),
       "[ws] Got message type=TRADE accountId=null\n"
       "[ws] Failed to parse TRADE body: invalid type: floating point `1000000000000.0`, "
       "expected i64\n"},
      {framed(R"({"type":"SUMMARY","body":{}})"),
       "[ws] Got message type=SUMMARY accountId=null\n"
       "[ws] Failed to parse SUMMARY body: invalid type: map, expected a sequence\n"},
      {framed(R"({"type":"INSTRUMENTS","body":[{"precision":3000000000}]})"),
       "[ws] Got message type=INSTRUMENTS accountId=null\n"
       "[ws] Failed to parse INSTRUMENTS body: invalid value: integer `3000000000`, expected "
       "i32\n"},
      {framed(R"({"type":"SHORT_LOCATE_DESTINATIONS","body":{"destinationCodes":null}})"),
       "[ws] Got message type=SHORT_LOCATE_DESTINATIONS accountId=null\n"
       "[ws] Failed to parse SHORT_LOCATE_DESTINATIONS body: invalid type: null, expected a "
       "sequence\n"},
      {framed(R"({"type":"SHORT_LOCATE_ORDER","body":[{}]})"),
       "[ws] Got message type=SHORT_LOCATE_ORDER accountId=null\n"
       "[ws] SHORT_LOCATE_ORDER raw body: [{}]\n"
       "[ws] Failed to parse SHORT_LOCATE_ORDER body: missing field `orderId`\n"},
      {framed(R"({"type":"SHORT_LOCATE_STATUS","body":{"status":"FILLED"}})"),
       "[ws] Got message type=SHORT_LOCATE_STATUS accountId=null\n"
       "[ws] SHORT_LOCATE_STATUS raw body: {\"status\":\"FILLED\"}\n"
       "[ws] Failed to convert SHORT_LOCATE_STATUS body to ShortLocateRequest\n"},
      {framed(R"({"type":"SHORT_LOCATE_REQUEST","body":{"id":1}})"),
       "[ws] Got message type=SHORT_LOCATE_REQUEST accountId=null\n"
       "[ws] SHORT_LOCATE_REQUEST raw body: {\"id\":1}\n"
       "[ws] Failed to parse SHORT_LOCATE_REQUEST body: invalid type: integer `1`, expected a "
       "string\n"},
      {framed(R"({"type":"ZARO_DEFAULT_BROKERAGE_ROUTING","body":{}})"),
       "[ws] Got message type=ZARO_DEFAULT_BROKERAGE_ROUTING accountId=null\n"
       "[ws] Failed to parse ZARO_DEFAULT_BROKERAGE_ROUTING: missing field `defaultRoutes`\n"},
      {framed(
           R"({"type":"ZARO_DEFAULT_BROKERAGE_ROUTING","body":{"defaultRoutes":{"A1":{"STOCK":"R"}}}})"),
       "[ws] Got message type=ZARO_DEFAULT_BROKERAGE_ROUTING accountId=null\n"
       "[ws] DEFAULT_ROUTES: {\"A1\": {\"STOCK\": \"R\"}}\n"},
  };
  // The frame is streamed into the failure text because the cases have no names.
  for (const LinesCase& c : cases) {
    EXPECT_EQ(frame_lines(c.frame), c.lines) << c.frame;
  }
}

// Covers what is written when a message turns into events, as opposed to when it is decoded. A
// missing body prints as null. In the long case the opening quote of the JSON text uses one of the
// 200 characters, leaving 199 letters and no closing quote. A quote without a symbol yields no
// event but is not unhandled, so it writes nothing.
TEST(PushDiagnosticsTest, UnhandledMessageLines) {
  const std::vector<LinesCase> cases = {
      {framed(R"({"type":"NEWS","body":{"b":[1,2],"a":null}})"),
       "[ws] Unhandled message type=NEWS body={\"a\":null,\"b\":[1,2]}\n"},
      {framed(R"({"type":"NEWS"})"), "[ws] Unhandled message type=NEWS body=null\n"},
      // The body text is cut after 200 characters, never inside one.
      {framed("{\"type\":\"NEWS\",\"body\":\"" + repeat(kE, 300) + "\"}"),
       "[ws] Unhandled message type=NEWS body=\"" + repeat(kE, 199) + "\n"},
      {framed(R"({"type":"ACCOUNT_METRICS","body":{"allMetrics":null}})"),
       "[ws] Unhandled message type=ACCOUNT_METRICS body={\"allMetrics\":null}\n"},
      {framed(R"({"type":"QUOTE","body":[{"bid":1}]})"), ""},
  };
  // event_lines needs exactly one message per frame, so a row with two framed messages would fail
  // before its lines are compared.
  for (const LinesCase& c : cases) {
    EXPECT_EQ(event_lines(c.frame), c.lines) << c.frame;
  }
}

}  // namespace
}  // namespace quorvane

// Replaces the stock GoogleTest main, which would leave no place to set the variable before the
// tests run.
int main(int argc, char** argv) {
  // The last argument overwrites a value already in the environment, so the result does not depend
  // on the caller's shell. It must stay ahead of RUN_ALL_TESTS: once the switch has been read,
  // setting it changes nothing.
  setenv("QUORVANE_DEBUG", "1", 1);
  testing::InitGoogleTest(&argc, argv);
  // The result becomes the exit status, non-zero when a test fails.
  return RUN_ALL_TESTS();
}
