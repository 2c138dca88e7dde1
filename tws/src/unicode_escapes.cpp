#include "unicode_escapes.hpp"

#include <charconv>
#include <cstdint>
#include <optional>

namespace tws {
namespace {

std::optional<std::uint32_t> escape_at(std::string_view text, std::size_t pos) {
  if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u') {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  const char* begin = text.data() + pos + 2;
  auto [end, ec] = std::from_chars(begin, begin + 4, value, 16);
  if (ec != std::errc() || end != begin + 4) {
    return std::nullopt;
  }
  return value;
}

// Expects a code point up to 0x10FFFF that is no surrogate. U+20AC, for example, takes the
// three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool is_high_surrogate(std::uint32_t cp) {
  return cp >= 0xD800 && cp <= 0xDBFF;
}
bool is_low_surrogate(std::uint32_t cp) {
  return cp >= 0xDC00 && cp <= 0xDFFF;
}

}  // namespace

std::string decode_unicode_escapes(std::string_view text) {
  std::string out;
  // Enough for any input: six characters shrink to at most three bytes, and a pair of twelve to
  // four.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::optional<std::uint32_t> cp = escape_at(text, pos);
    if (!cp) {
      out.push_back(text[pos]);
      ++pos;
      continue;
    }
    if (is_high_surrogate(*cp)) {
      const std::optional<std::uint32_t> low = escape_at(text, pos + 6);
      if (low && is_low_surrogate(*low)) {
        // Each half supplies ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        append_utf8(out, 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00));
        pos += 12;
        continue;
      }
    }
    // An unpaired surrogate has no valid UTF-8 form, so its six characters are copied. Only they
    // are consumed, and an escape right after them is still decoded.
    if (is_high_surrogate(*cp) || is_low_surrogate(*cp)) {
      out.append(text.substr(pos, 6));
    } else {
      append_utf8(out, *cp);
    }
    pos += 6;
  }
  return out;
}

}  // namespace tws
