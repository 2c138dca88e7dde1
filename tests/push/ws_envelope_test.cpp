/*
 * Checks how envelope text is split into a type, an account and a body, and how the account is
 * then turned into plain text. The parser takes an object or a positional array and reports
 * failure through Result instead of throwing. Account and body stay JSON values, so the tests
 * compare their compact dumps.
 */
#include "dxtrade/push/ws_envelope.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane {
namespace {

struct EnvelopeCase {
  std::string text;
  std::string type;
  std::string account_json;  // compact JSON of "accountId"
  std::string body_json;     // compact JSON of "body"
};

// Array elements are read in the order type, account, body, and a missing tail reads as null:
// ["T",7] gives account 7 and body null. In the object form key order is free and unknown keys
// such as "extra" are ignored.
TEST(WsEnvelopeTest, ReadsObjectAndArrayForms) {
  const std::vector<EnvelopeCase> cases = {
      {R"({"type":"ORDERS","accountId":"A1","body":[1]})", "ORDERS", R"("A1")", "[1]"},
      {R"( {"body":{"x":"y|z"},"type":"Q","extra":[1,2]} )", "Q", "null", R"({"x":"y|z"})"},
      {R"({"type":"T"})", "T", "null", "null"},
      {R"(["T"])", "T", "null", "null"},
      {R"(["T",7])", "T", "7", "null"},
      {R"(["T",7,{"a":1}])", "T", "7", R"({"a":1})"},
  };
  for (const EnvelopeCase& c : cases) {
    const Result<WsEnvelope> envelope = parse_ws_envelope(c.text);
    // The assertion must stop the test here, because the lines below read the value inside the
    // Result.
    ASSERT_TRUE(envelope.ok()) << c.text << ": " << envelope.error().message();
    EXPECT_EQ(envelope->type, c.type) << c.text;
    EXPECT_EQ(envelope->accountId.dump(), c.account_json) << c.text;
    EXPECT_EQ(envelope->body.dump(), c.body_json) << c.text;
  }
}

// The messages are compared word for word, so rewording one in the parser breaks this table.
// Repeated keys are refused at depth too, as with "k" inside the body.
TEST(WsEnvelopeTest, RejectsWhatIsNoEnvelope) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"body":1})", "missing field `type`"},
      {R"({"type":"A","type":"B"})", "duplicate field `type`"},
      {R"({"type":"A","body":{"k":1,"k":2}})", "duplicate field `k`"},
      {R"({"type":7})", "invalid type: integer `7`, expected a string"},
      {R"({"type":null})", "invalid type: null, expected a string"},
      {R"([])", "invalid length 0, expected struct WsEnvelope with 3 elements"},
      {R"(["A",1,2,3])", "invalid length 4, expected struct WsEnvelope with 3 elements"},
      {R"("ORDERS")", "invalid type: string \"ORDERS\", expected struct WsEnvelope"},
  };
  for (const auto& [text, error] : cases) {
    const Result<WsEnvelope> envelope = parse_ws_envelope(text);
    ASSERT_FALSE(envelope.ok()) << text;
    EXPECT_EQ(envelope.error().message(), error) << text;
  }
  // Malformed or trailing text only has to fail; its message is left open.
  for (const std::string text : {R"({"type":"A"} x)", R"({"type":"A"}{})", "", "{"}) {
    EXPECT_FALSE(parse_ws_envelope(text).ok()) << text;
  }
}

// A string loses its quotes, while other non-null kinds keep their compact JSON. Object keys come
// out sorted, because nlohmann::json stores them in an ordered map: {"b":1,"a":2} becomes
// {"a":2,"b":1}. Null and "" both give empty text.
TEST(WsEnvelopeTest, AccountText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"null", ""},
      {R"("ACC-1")", "ACC-1"},
      {R"("")", ""},
      {"123", "123"},
      {"-5", "-5"},
      {"1.5", "1.5"},
      {"true", "true"},
      {R"([1,"a"])", R"([1,"a"])"},
      {R"({"b":1,"a":2})", R"({"a":2,"b":1})"},
  };
  for (const auto& [account, text] : cases) {
    const Result<WsEnvelope> envelope =
        parse_ws_envelope(R"({"type":"T","accountId":)" + account + "}");
    ASSERT_TRUE(envelope.ok()) << account;
    EXPECT_EQ(envelope_account_text(*envelope), text) << account;
  }
  EXPECT_EQ(envelope_account_text(*parse_ws_envelope(R"({"type":"T"})")), "");
}

}  // namespace
}  // namespace quorvane
