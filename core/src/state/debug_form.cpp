/*
 * Turns texts and numbers into the exact, readable form used on diagnostic lines. A text is first
 * repaired to valid UTF-8, then walked one code point at a time, with each character either copied
 * as its original bytes or escaped. A number is split into its shortest round-trip digits and a
 * decimal exponent, and its magnitude decides between plain and exponential notation. The sign is
 * handled apart from the digits, so the helpers see only finite, non-negative values.
 */
#include "state/debug_form.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

#include "text/utf8.hpp"

namespace quorvane {

namespace {

// Code point ranges written as \u{...}: controls, invisible format characters
// and combining marks (which would otherwise merge into the preceding quote or
// character and hide themselves).
constexpr std::array<std::pair<char32_t, char32_t>, 20> kEscapedRanges{{
    {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD}, {0x0300, 0x036F}, {0x0483, 0x0489},
    {0x0600, 0x0605}, {0x061C, 0x061C}, {0x06DD, 0x06DD}, {0x070F, 0x070F}, {0x180E, 0x180E},
    {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x206F},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xE0000, 0xE01EF},
}};

bool needs_escape(char32_t code_point) {
  return std::any_of(kEscapedRanges.begin(), kEscapedRanges.end(), [&](const auto& range) {
    return code_point >= range.first && code_point <= range.second;
  });
}

// Decodes one character of valid UTF-8 starting at text[index] and advances index.
char32_t next_code_point(std::string_view text, std::size_t& index) {
  const auto lead = static_cast<unsigned char>(text[index++]);
  if (lead < 0x80) {
    return lead;
  }
  // The lead byte alone gives the count of following bytes, which is enough only because the
  // caller passes repaired text.
  const int continuation = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  // The shift leaves the lead's payload bits: five, four or three for one, two or three
  // continuation bytes. For E2 82 AC the lead gives 2, then 0x82, then 0x20AC.
  char32_t code_point = lead & (0x3F >> continuation);
  for (int i = 0; i < continuation && index < text.size(); ++i) {
    code_point = (code_point << 6) | (static_cast<unsigned char>(text[index++]) & 0x3F);
  }
  return code_point;
}

void append_escaped(std::string& out, char32_t code_point) {
  switch (code_point) {
    case U'\t':
      out += "\\t";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\0':
      out += "\\0";
      return;
    case U'"':
      out += "\\\"";
      return;
    case U'\\':
      out += "\\\\";
      return;
    default:
      fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}",
                     static_cast<std::uint32_t>(code_point));
  }
}

// The digits and decimal exponent of the shortest round-trip form:
// value = d.ddd x 10^exponent.
struct ShortestDigits {
  std::string digits;
  int exponent = 0;
};

// With no precision given, to_chars writes the fewest digits that read back as the same value.
// 1234.5 becomes "1.2345e+03", which splits into digits "12345" and exponent 3.
ShortestDigits shortest_digits(double magnitude) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                    std::chars_format::scientific);
  const std::string_view text(buffer.data(), result.ptr - buffer.data());
  const std::size_t e_pos = text.find('e');
  ShortestDigits out;
  for (char c : text.substr(0, e_pos)) {
    if (c != '.') {
      out.digits += c;
    }
  }
  std::string_view exponent = text.substr(e_pos + 1);
  // from_chars accepts a minus but not a plus; with the plus left in place the parse would fail
  // and the exponent would stay 0.
  if (!exponent.empty() && exponent.front() == '+') {
    exponent.remove_prefix(1);
  }
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), out.exponent);
  return out;
}

// A single digit gets no point: "1" with exponent 16 gives 1e16, while "15" with exponent -5 gives
// 1.5e-5.
std::string exponential_form(const ShortestDigits& shortest) {
  std::string out(1, shortest.digits.front());
  if (shortest.digits.size() > 1) {
    out += '.';
    out.append(shortest.digits, 1);
  }
  return out + "e" + std::to_string(shortest.exponent);
}

std::string decimal_form(const ShortestDigits& shortest) {
  const std::string& digits = shortest.digits;
  if (shortest.exponent < 0) {
    // The first digit stands at position -exponent after the point, so one zero fewer goes before
    // it: 0.001 has exponent -3 and gets two zeros.
    return "0." + std::string(static_cast<std::size_t>(-shortest.exponent - 1), '0') + digits;
  }
  const auto integer_digits = static_cast<std::size_t>(shortest.exponent) + 1;
  // Whole numbers are padded up to the units place: 1200 has digits "12" and exponent 3, so two
  // zeros and ".0" follow. The ".0" keeps the result recognisable as a floating-point value.
  if (digits.size() <= integer_digits) {
    return digits + std::string(integer_digits - digits.size(), '0') + ".0";
  }
  return digits.substr(0, integer_digits) + "." + digits.substr(integer_digits);
}

}  // namespace

std::string debug_form(std::string_view text) {
  // The repair must come first, since next_code_point does not check the bytes it combines.
  const std::string valid = to_valid_utf8(text);
  std::string out = "\"";
  out.reserve(valid.size() + 2);
  std::size_t index = 0;
  while (index < valid.size()) {
    const std::size_t start = index;
    const char32_t code_point = next_code_point(valid, index);
    if (code_point == U'"' || code_point == U'\\' || needs_escape(code_point)) {
      append_escaped(out, code_point);
    } else {
      out.append(valid, start, index - start);
    }
  }
  return out + "\"";
}

std::string debug_form(double value) {
  if (std::isnan(value)) {
    return "NaN";
  }
  // signbit also sees the sign of negative zero, which a comparison with 0 would miss; it prints
  // as -0.0.
  const std::string sign = std::signbit(value) ? "-" : "";
  const double magnitude = std::fabs(value);
  if (std::isinf(magnitude)) {
    return sign + "inf";
  }
  const ShortestDigits shortest = shortest_digits(magnitude);
  // Zero is below the lower limit but is kept out of it, so it prints as 0.0 and not 0e0.
  if ((magnitude != 0.0 && magnitude < 1e-4) || magnitude >= 1e16) {
    return sign + exponential_form(shortest);
  }
  return sign + decimal_form(shortest);
}

}  // namespace quorvane
