/*
 * Checks, repairs, converts and measures UTF-8 text. One validator decides what a sequence is, and
 * the other functions step through the text by the length it returns. Where it returns 0, the
 * repairing and counting functions consume a single byte as one replacement character, which keeps
 * their counts in agreement. Validation and UTF-16 counting skip runs of ASCII eight bytes at a
 * time before they ask the validator.
 */
#include "text/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quorvane {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence starting at text[pos], or 0 when the
// bytes there are not a valid sequence.
std::size_t sequence_length(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[pos + i]); };
  // The caller must pass pos below text.size(), because the lead byte is read unchecked; the later
  // bytes are checked against this count.
  const std::size_t left = text.size() - pos;
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) {
    return 1;
  }
  const auto continuation = [&](std::size_t i) { return i < left && (byte(i) & 0xC0) == 0x80; };
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    return continuation(1) ? 2 : 0;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continuation(1) || !continuation(2)) {
      return 0;
    }
    const std::uint8_t second = byte(1);
    // E0 80 80 would be a long spelling of U+0000, and ED A0 80 would be the surrogate U+D800.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F)) {
      return 0;  // overlong form or surrogate
    }
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) {
      return 0;
    }
    const std::uint8_t second = byte(1);
    if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
      return 0;  // overlong form or beyond U+10FFFF
    }
    return 4;
  }
  // Stray continuation bytes, C0, C1 and everything from F5 up end here.
  return 0;
}

// Where the run of ASCII bytes from text[pos] ends. Push messages run to
// megabytes of mostly ASCII, so eight bytes are tested at a time.
std::size_t ascii_run_end(std::string_view text, std::size_t pos) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  while (pos + 8 <= text.size()) {
    std::uint64_t word = 0;
    // memcpy allows a read from any alignment. Byte order does not matter, as the mask only asks
    // whether some byte has its top bit set.
    std::memcpy(&word, text.data() + pos, sizeof word);
    if ((word & kHighBits) != 0) {
      break;
    }
    pos += 8;
  }
  // Finds the exact end within a mixed word or the last seven bytes. With ten ASCII bytes before a
  // two-byte character, the first loop stops at 8 and this one at 10.
  while (pos < text.size() && static_cast<std::uint8_t>(text[pos]) < 0x80) {
    ++pos;
  }
  return pos;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t pos) {
  return sequence_length(text, pos);
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = ascii_run_end(text, 0); pos < text.size();
       pos = ascii_run_end(text, pos)) {
    const std::size_t length = sequence_length(text, pos);
    if (length == 0) {
      return false;
    }
    pos += length;
  }
  return true;
}

std::string to_valid_utf8(std::string_view text) {
  // A text never has more characters than bytes, so this limit cuts nothing off.
  return utf8_prefix(text, text.size());
}

std::u32string utf8_code_points(std::string_view text) {
  const std::string valid = to_valid_utf8(text);
  std::u32string out;
  std::size_t at = 0;
  while (at < valid.size()) {
    // The repaired text has no invalid sequences; the minimum of 1 guarantees that the loop
    // advances.
    const std::size_t length = std::max<std::size_t>(1, sequence_length(valid, at));
    const auto lead = static_cast<unsigned char>(valid[at]);
    // The shift leaves the lead byte's payload bits, 0x0F for length 3. E2 82 AC starts as 0x02,
    // becomes 0x82 and ends as 0x20AC.
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      value = (value << 6) | (static_cast<unsigned char>(valid[at + i]) & 0x3F);
    }
    out += value;
    at += length;
  }
  return out;
}

// Each continuation byte carries six bits, highest first: U+00E9 gives C3 and then A9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string utf8_from_code_points(std::u32string_view code_points) {
  std::string out;
  for (const char32_t c : code_points) {
    append_utf8(out, c);
  }
  return out;
}

std::string utf8_prefix(std::string_view text, std::size_t max_chars) {
  std::string out;
  // Four bytes is the longest sequence, so max_chars * 4 bounds the output even where a stray byte
  // grows into the three-byte replacement.
  out.reserve(text.size() < max_chars * 4 ? text.size() : max_chars * 4);
  std::size_t chars = 0;
  for (std::size_t pos = 0; pos < text.size() && chars < max_chars; ++chars) {
    const std::size_t length = sequence_length(text, pos);
    if (length == 0) {
      out += kReplacement;
      ++pos;
    } else {
      out.append(text.substr(pos, length));
      pos += length;
    }
  }
  return out;
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t ascii_end = ascii_run_end(text, pos);
    if (ascii_end > pos) {
      units += ascii_end - pos;  // one unit per ASCII byte
      pos = ascii_end;
      continue;
    }
    const std::size_t length = sequence_length(text, pos);
    // Only four-byte sequences lie above U+FFFF and need a surrogate pair; an invalid byte counts
    // as one unit.
    units += length == 4 ? 2 : 1;
    pos += length == 0 ? 1 : length;
  }
  return units;
}

std::optional<std::size_t> utf16_prefix_size(std::string_view text, std::size_t units) {
  std::size_t counted = 0;
  std::size_t pos = 0;
  while (counted < units) {
    if (pos >= text.size()) {
      return std::nullopt;
    }
    // The run is capped at the units still wanted, so the count cannot overshoot within ASCII.
    const std::size_t ascii = std::min(ascii_run_end(text, pos) - pos, units - counted);
    if (ascii > 0) {
      counted += ascii;  // one unit per ASCII byte
      pos += ascii;
      continue;
    }
    const std::size_t length = sequence_length(text, pos);
    counted += length == 4 ? 2 : 1;
    pos += length == 0 ? 1 : length;
  }
  // A surrogate pair can step over the target. For "a" followed by an emoji, 2 units count 1 and
  // then 3, which gives nothing, while 3 units give 5 bytes.
  if (counted != units) {
    return std::nullopt;
  }
  return pos;
}

}  // namespace quorvane
