/*
 * Checks the parser that turns text into a json value but refuses more than the plain one, namely
 * keys repeated within one object and nesting deeper than 512 levels. One table lists texts that
 * must fail with a given piece of error text; another lists texts whose value must equal what
 * json::parse builds. A last one pins which number type each spelling gets, on which the record
 * readers' integer checks rest.
 */
#include "models/strict_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane {
namespace {

using nlohmann::json;

struct RejectCase {
  std::string text;
  std::string error_part;
};

TEST(ParseJsonStrict, RejectsRepeatedKeysTrailingTextAndMalformedInput) {
  // Only part of the message is compared, since the rest of a parse error is the library's
  // wording. The two byte strings are invalid UTF-8: a lone \xff and a sequence cut short after
  // its first byte.
  const std::vector<RejectCase> cases = {
      {R"({"a":1,"a":2})", "duplicate field `a`"},
      {R"({"a":1,"b":{"c":1,"c":null}})", "duplicate field `c`"},
      {R"([{"x":[{"k":"v","k":"v"}]}])", "duplicate field `k`"},
      {R"({"a":1} x)", "parse error"},
      {R"({"a":1}{"a":1})", "parse error"},
      {"", "parse error"},
      {R"({"a":)", "parse error"},
      {R"({"a":1,})", "parse error"},
      {"[1e400]", "number overflow"},
      {"\"\xff\"", "parse error"},
      {"\"\xc3\"", "parse error"},
      {"[nul]", "parse error"},
      {"// c\n1", "parse error"},
      {std::string(513, '[') + std::string(513, ']'), "nested deeper than 512"},
  };
  for (const RejectCase& c : cases) {
    const Result<json> parsed = parse_json_strict(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error().kind(), BrokerError::Kind::Json);
    EXPECT_NE(parsed.error().message().find(c.error_part), std::string::npos)
        << c.text << " -> " << parsed.error().message();
  }
}

TEST(ParseJsonStrict, DuplicateErrorNamesTheKeyExactly) {
  const Result<json> parsed = parse_json_strict(R"({"orderId":1,"orderId":2})");
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().message(), "duplicate field `orderId`");
}

TEST(ParseJsonStrict, BuildsTheSameValueAsThePlainParser) {
  // The counterparts to the refused texts: the same key in two sibling objects is no repeat, and
  // exactly 512 levels still pass where 513 fail.
  const std::vector<std::string> texts = {
      R"({"b":[1,-2,3.5,"x",null,true,false,{}],"a":{"z":[],"y":{"q":"é"}}})",
      R"([{"k":1},{"k":2},[[[]]],""])",
      " \t\n 42 \r\n",
      "\"\\u00e9\\ud83d\\ude00\"",
      "18446744073709551615",
      "-9223372036854775808",
      std::string(512, '[') + std::string(512, ']'),
  };
  for (const std::string& text : texts) {
    const Result<json> parsed = parse_json_strict(text);
    ASSERT_TRUE(parsed.ok()) << text << " -> " << parsed.error().message();
    EXPECT_EQ(*parsed, json::parse(text)) << text;
  }
}

TEST(ParseJsonStrict, KeepsIntegersApartFromFractionsAndExponents) {
  struct Case {
    std::string text;
    json::value_t kind;
  };
  // A fraction or an exponent makes a float even when the value is whole. A minus sign makes a
  // signed integer, also for -0, and 18446744073709551616, one past the largest unsigned 64-bit
  // integer, falls back to a float.
  const std::vector<Case> cases = {
      {"7", json::value_t::number_unsigned},
      {"-7", json::value_t::number_integer},
      {"7.0", json::value_t::number_float},
      {"7e0", json::value_t::number_float},
      {"1.0E12", json::value_t::number_float},
      {"-0", json::value_t::number_integer},
      {"18446744073709551616", json::value_t::number_float},
  };
  for (const Case& c : cases) {
    const Result<json> parsed = parse_json_strict(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed->type(), c.kind) << c.text;
  }
}

}  // namespace
}  // namespace quorvane
