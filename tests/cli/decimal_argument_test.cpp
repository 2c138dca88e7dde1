// Quantities and prices as typed: only a plain decimal that is sent exactly
// as the summary shows it gets through.
#include "main/decimal_argument.hpp"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// An empty problem means the text is accepted; otherwise the whole message must match, not just a
// part. Leading zeros and a missing digit on one side of the point are accepted, but a lone point
// is not.
TEST(DecimalArgumentTest, OnlyPlainDecimalsSentExactlyAreTaken) {
  const char* const kPlain =
      "must be a plain decimal number such as 10 or 0.5 (no sign, exponent or hexadecimal)";
  const char* const kTooLarge =
      "must be at most 9007199254740992 (2^53), the largest figure that is sent exactly";
  // The bound is 2^53, above which a double cannot hold every whole number: 9007199254740993 would
  // become 9007199254740992. Just below it, neighbouring doubles are 1 apart, so
  // 9007199254740991.5 is under the bound yet rounds to 9007199254740992 and is refused for its
  // digits.
  const struct {
    const char* text;
    std::string problem;
  } cases[] = {
      {"10", ""},
      {"0.5", ""},
      {".25", ""},
      {"5.", ""},
      {"007", ""},
      {"172.50", ""},
      {"0.1", ""},
      {"0.00001", ""},
      {"123456.789", ""},
      {"9007199254740992", ""},
      {"9007199254740992.0", ""},
      {"1e19", kPlain},
      {"1e-09", kPlain},
      {"1E5", kPlain},
      {"0x10", kPlain},
      {"0x1p3", kPlain},
      {"inf", kPlain},
      {"nan", kPlain},
      {"+5", kPlain},
      {"-5", kPlain},
      {" 5", kPlain},
      {"5 ", kPlain},
      {"1,000", kPlain},
      {"1_000", kPlain},
      {"1.2.3", kPlain},
      {".", kPlain},
      {"", kPlain},
      {"0", "must be a positive number"},
      {"0.000", "must be a positive number"},
      {"9007199254740993", kTooLarge},
      {"10000000000000000000", kTooLarge},
      {"9007199254740991.5",
       "has more digits than can be sent exactly; it would go out as 9007199254740992"},
      {"0.10000000000000000001",
       "has more digits than can be sent exactly; it would go out as 0.1"},
      {"1.00000000000000001", "has more digits than can be sent exactly; it would go out as 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(plain_decimal_problem(c.text), c.problem);
  }
}

// The opposite direction, from double to text. Very small and very large values must come out
// without an exponent, so 1e-9 prints as 0.000000001.
TEST(DecimalArgumentTest, FiguresPrintAsPlainDecimals) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {10, "10"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {0.00001, "0.00001"},
      {1e15, "1000000000000000"},
      {9007199254740992.0, "9007199254740992"},
      {1e-9, "0.000000001"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plain_decimal_text(c.value), c.text);
  }
}

}  // namespace
}  // namespace quorvane
