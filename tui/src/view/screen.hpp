#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::tui {

// What a cell means; a theme gives each its colours.
enum class Style : std::uint8_t {
  Plain,
  Header,
  Live,
  Paper,
  Armed,
  Disarmed,
  Connected,
  Disconnected,
  Title,
  ActiveTitle,
  ColumnHead,
  Selected,
  Positive,
  Negative,
  Stale,
  Info,
  Good,
  Warning,
  Error,
  Prompt,
  Hint,
};

struct ScreenSize {
  int rows = 0;
  int columns = 0;
};

// A screen as rows of characters, each with its style; every row is exactly
// as wide as the screen.
class Screen {
 public:
  explicit Screen(ScreenSize size);

  ScreenSize size() const { return size_; }
  const std::u32string& row_text(int row) const { return text_[static_cast<std::size_t>(row)]; }
  const std::vector<Style>& row_styles(int row) const {
    return styles_[static_cast<std::size_t>(row)];
  }

  // Writes UTF-8 text from the column on, cut at the right edge; returns the
  // column after it.
  int put(int row, int column, std::string_view text, Style style);
  // Gives the whole row a style, keeping its text.
  void style_row(int row, Style style);

  // The text rows, then a line "--", then one letter per cell for its
  // style: how tests compare screens.
  std::string dump() const;

 private:
  ScreenSize size_;
  std::vector<std::u32string> text_;
  std::vector<std::vector<Style>> styles_;
};

// The letter of a style in Screen::dump.
char style_letter(Style style);

// UTF-8 text as characters (invalid bytes as U+FFFD).
std::u32string characters(std::string_view text);
std::string utf8_text(std::u32string_view text);

}  // namespace quorvane::tui
