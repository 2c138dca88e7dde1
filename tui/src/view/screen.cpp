#include "view/screen.hpp"

#include <algorithm>

#include "text/utf8.hpp"

namespace quorvane::tui {

namespace {

constexpr std::string_view kStyleLetters = ".hLPAaCdTtcSpnsigweqk";

}  // namespace

char style_letter(Style style) {
  return kStyleLetters[static_cast<std::size_t>(style)];
}

std::u32string characters(std::string_view text) {
  const std::string valid = to_valid_utf8(text);
  std::u32string out;
  std::size_t at = 0;
  while (at < valid.size()) {
    const std::size_t length = std::max<std::size_t>(1, utf8_sequence_length(valid, at));
    const auto lead = static_cast<unsigned char>(valid[at]);
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      value = (value << 6) | (static_cast<unsigned char>(valid[at + i]) & 0x3F);
    }
    // Control characters would move the terminal's cursor.
    out += value < 0x20 || value == 0x7f ? U' ' : value;
    at += length;
  }
  return out;
}

std::string utf8_text(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) {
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
  return out;
}

Screen::Screen(ScreenSize size)
    : size_(size),
      text_(static_cast<std::size_t>(std::max(size.rows, 0)),
            std::u32string(static_cast<std::size_t>(std::max(size.columns, 0)), U' ')),
      styles_(static_cast<std::size_t>(std::max(size.rows, 0)),
              std::vector<Style>(static_cast<std::size_t>(std::max(size.columns, 0)),
                                 Style::Plain)) {}

int Screen::put(int row, int column, std::string_view text, Style style) {
  if (row < 0 || row >= size_.rows) {
    return column;
  }
  for (const char32_t c : characters(text)) {
    if (column >= size_.columns) {
      break;
    }
    if (column >= 0) {
      text_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = c;
      styles_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = style;
    }
    ++column;
  }
  return column;
}

void Screen::style_row(int row, Style style) {
  if (row >= 0 && row < size_.rows) {
    std::fill(styles_[static_cast<std::size_t>(row)].begin(),
              styles_[static_cast<std::size_t>(row)].end(), style);
  }
}

std::string Screen::dump() const {
  std::string out;
  for (const std::u32string& row : text_) {
    out += utf8_text(row) + "\n";
  }
  out += "--\n";
  for (const auto& row : styles_) {
    for (const Style style : row) {
      out += style_letter(style);
    }
    out += '\n';
  }
  return out;
}

}  // namespace quorvane::tui
