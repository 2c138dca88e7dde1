/*
 * Changes letter case in UTF-8 and ASCII text. Upper-casing decodes each valid sequence, maps the
 * code point and encodes it again, so the result can differ in length from the input.
 */
#include "text/case_mapping.hpp"

#include "text/unicode_upper.hpp"
#include "text/utf8.hpp"

namespace quorvane {

namespace {

char32_t decode(std::string_view bytes) {
  // Indexed by sequence length, these masks keep the lead byte's payload bits: C3 A9 gives 0x03,
  // then 0xE9.
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = static_cast<unsigned char>(bytes[0]) & kLeadMask[bytes.size()];
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    c = (c << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  }
  return c;
}

char32_t upper(char32_t c) {
  if (c < 0x80) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
  }
  return unicode_upper(c);
}

}  // namespace

std::string utf8_to_upper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = utf8_sequence_length(text, pos);
    if (length == 0) {
      // Copying one byte and moving on resynchronises at the next valid sequence.
      out += text[pos++];
      continue;
    }
    append_utf8(out, upper(decode(text.substr(pos, length))));
    pos += length;
  }
  return out;
}

std::string ascii_to_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lowered;
}

}  // namespace quorvane
