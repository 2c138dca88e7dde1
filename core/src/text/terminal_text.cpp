/*
 * Makes control characters and broken bytes visible before text is shown. Both plain-text
 * functions share one scanner and differ only in whether a line feed passes; the JSON function has
 * a scan of its own that touches only DEL and the C1 controls. Each scan first looks for something
 * to escape and returns the text as it came when there is nothing.
 */
#include "text/terminal_text.hpp"

#include <algorithm>

#include "text/utf8.hpp"

namespace quorvane {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void append_escape(std::string& shown, std::string_view prefix, unsigned char code) {
  // The high four bits come first: 0x1b is written as 1, then b.
  shown += prefix;
  shown += kHexDigits[code >> 4];
  shown += kHexDigits[code & 0xF];
}

bool is_plain_ascii(char byte) {
  const auto code = static_cast<unsigned char>(byte);
  return code >= 0x20 && code < 0x7F;
}

// The second byte of the two-byte UTF-8 form of U+0080 to U+009F (after 0xC2).
bool is_c1_continuation(char byte) {
  const auto code = static_cast<unsigned char>(byte);
  return code >= 0x80 && code < 0xA0;
}

std::string escape_controls(std::string_view text, bool keep_line_breaks) {
  const auto kept = [&](char byte) {
    return is_plain_ascii(byte) || (keep_line_breaks && byte == '\n');
  };
  if (std::all_of(text.begin(), text.end(), kept)) {
    return std::string(text);
  }
  std::string shown;
  shown.reserve(text.size() + 8);
  for (std::size_t pos = 0; pos < text.size();) {
    const auto code = static_cast<unsigned char>(text[pos]);
    if (kept(text[pos])) {
      shown += text[pos++];
      continue;
    }
    // An ASCII byte that gets here is a control. It is a valid one-byte sequence, so without the
    // forced 0 it would be copied raw by the last branch.
    const std::size_t length = code < 0x80 ? 0 : utf8_sequence_length(text, pos);
    if (length == 0) {
      append_escape(shown, "\\x", code);
      ++pos;
    } else if (length == 2 && code == 0xC2 && is_c1_continuation(text[pos + 1])) {
      append_escape(shown, "\\u00", static_cast<unsigned char>(text[pos + 1]));
      pos += 2;
    } else {
      shown.append(text.substr(pos, length));
      pos += length;
    }
  }
  return shown;
}

}  // namespace

std::string terminal_text(std::string_view text) {
  return escape_controls(text, false);
}

std::string terminal_lines(std::string_view text) {
  return escape_controls(text, true);
}

std::string escape_json_controls(std::string document) {
  const auto needs_escape = [&](std::size_t pos) {
    // In valid UTF-8, C2 occurs only as a lead byte, so testing byte by byte cannot match inside
    // another character. The size check comes before the read of the following byte.
    return document[pos] == '\x7f' || (document[pos] == '\xc2' && pos + 1 < document.size() &&
                                       is_c1_continuation(document[pos + 1]));
  };
  std::size_t pos = 0;
  while (pos < document.size() && !needs_escape(pos)) {
    ++pos;
  }
  if (pos == document.size()) {
    return document;
  }
  std::string escaped = document.substr(0, pos);
  while (pos < document.size()) {
    if (!needs_escape(pos)) {
      escaped += document[pos++];
    } else if (document[pos] == '\x7f') {
      escaped += "\\u007f";
      ++pos;
    } else {
      append_escape(escaped, "\\u00", static_cast<unsigned char>(document[pos + 1]));
      pos += 2;
    }
  }
  return escaped;
}

}  // namespace quorvane
