/*
 * Keeps a grid of characters and a parallel grid of styles, which drawing code fills cell by cell
 * and which is read back by row or as a dump. UTF-8 text is turned into code points first, so one
 * code point takes one cell. Writes outside the grid are dropped, and later writes replace earlier
 * ones.
 */
#include "view/screen.hpp"

#include <algorithm>

#include "text/utf8.hpp"

namespace quorvane::tui {

namespace {

// Indexed by the numeric value of Style, so the letters must follow the order of the enum: Header
// is 1 and gives 'h'.
constexpr std::string_view kStyleLetters = ".hLPAaCdTtcSpnsigweqk";

}  // namespace

char style_letter(Style style) {
  return kStyleLetters[static_cast<std::size_t>(style)];
}

std::u32string characters(std::string_view text) {
  std::u32string out = utf8_code_points(text);
  // Control characters would move the terminal's cursor.
  std::replace_if(
      out.begin(), out.end(), [](char32_t c) { return c < 0x20 || c == 0x7f; }, U' ');
  return out;
}

std::string utf8_text(std::u32string_view text) {
  return utf8_from_code_points(text);
}

Screen::Screen(ScreenSize size)
    : size_(size),
      text_(static_cast<std::size_t>(std::max(size.rows, 0)),
            std::u32string(static_cast<std::size_t>(std::max(size.columns, 0)), U' ')),
      styles_(
          static_cast<std::size_t>(std::max(size.rows, 0)),
          std::vector<Style>(static_cast<std::size_t>(std::max(size.columns, 0)), Style::Plain)) {}

int Screen::put(int row, int column, std::string_view text, Style style) {
  if (row < 0 || row >= size_.rows) {
    return column;
  }
  for (const char32_t c : characters(text)) {
    if (column >= size_.columns) {
      break;
    }
    // Cells left of the screen are skipped but still counted: "abc" put at column -2 writes only
    // 'c', at column 0, and returns 1.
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
