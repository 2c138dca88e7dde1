#pragma once

#include <optional>
#include <string>

#include "view/screen.hpp"

namespace quorvane::tui {

enum class Theme { Dark, Light, Mono };

enum class Colour { Default, Black, Red, Green, Yellow, Blue, Magenta, Cyan, White };

// How a terminal shows a style. Default colours are the terminal's own, so
// its background shows through.
struct Attribute {
  Colour foreground = Colour::Default;
  Colour background = Colour::Default;
  bool bold = false;
  bool reverse = false;
  bool dim = false;
  friend bool operator==(const Attribute&, const Attribute&) = default;
};

Attribute style_attribute(Theme theme, Style style);

// The theme the `theme` setting names ("dark" when absent); NO_COLOR set to
// anything not empty makes it mono. An unknown name is dark with a warning.
struct ThemeChoice {
  Theme theme = Theme::Dark;
  std::optional<std::string> warning;
};
ThemeChoice choose_theme(const std::optional<std::string>& setting, const char* no_color);

}  // namespace quorvane::tui
