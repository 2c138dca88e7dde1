/*
 * Maps the styles of the screen to terminal colours and text attributes. choose_theme settles the
 * theme from the setting and NO_COLOR; style_attribute then looks a style up in the mono table or
 * in the colour table, which serves both light and dark. Nothing is kept between calls.
 */
#include "view/theme.hpp"

#include <fmt/format.h>

namespace quorvane::tui {

namespace {

// Without colour, the marks that must stand out still do: LIVE, ARMED, a
// loss, a stale quote and the selection.
Attribute mono_attribute(Style style) {
  switch (style) {
    case Style::Live:
    case Style::Armed:
    case Style::Selected:
    case Style::ActiveTitle:
      // The values are foreground, background, bold, reverse and dim, in that order, here and
      // below.
      return {Colour::Default, Colour::Default, true, true, false};
    case Style::Header:
    case Style::Title:
    case Style::ColumnHead:
    case Style::Error:
    case Style::Warning:
    case Style::Negative:
    case Style::Disconnected:
    case Style::Prompt:
      return {Colour::Default, Colour::Default, true, false, false};
    case Style::Stale:
    case Style::Hint:
    case Style::Disarmed:
      return {Colour::Default, Colour::Default, false, false, true};
    // Plain, Paper, Connected, Positive, Info and Good look like normal text, so a gain differs
    // from a loss by the loss being bold.
    default:
      return {};
  }
}

Attribute colour_attribute(Style style, bool dark) {
  // Only these two colours differ between the dark and the light theme.
  const Colour accent = dark ? Colour::Cyan : Colour::Blue;
  const Colour warm = dark ? Colour::Yellow : Colour::Magenta;
  switch (style) {
    case Style::Live:
      return {Colour::White, Colour::Red, true, false, false};
    case Style::Paper:
      return {Colour::Green, Colour::Default, true, false, false};
    case Style::Armed:
      return {Colour::Black, Colour::Yellow, true, false, false};
    case Style::Disarmed:
    case Style::Hint:
    case Style::Stale:
      return {Colour::Default, Colour::Default, false, false, true};
    case Style::Connected:
    case Style::Positive:
    case Style::Good:
      return {Colour::Green, Colour::Default, false, false, false};
    case Style::Disconnected:
    case Style::Error:
      return {Colour::Red, Colour::Default, true, false, false};
    case Style::Negative:
      return {Colour::Red, Colour::Default, false, false, false};
    case Style::Header:
    case Style::Title:
      return {accent, Colour::Default, true, false, false};
    case Style::ActiveTitle:
      return {accent, Colour::Default, true, true, false};
    case Style::ColumnHead:
      return {Colour::Default, Colour::Default, true, false, false};
    case Style::Selected:
      // Reverses the terminal's own colours, so the row stands out on a dark or a light
      // background.
      return {Colour::Default, Colour::Default, false, true, false};
    case Style::Warning:
    case Style::Prompt:
      return {warm, Colour::Default, true, false, false};
    case Style::Info:
    case Style::Plain:
      break;
  }
  return {};
}

}  // namespace

Attribute style_attribute(Theme theme, Style style) {
  switch (theme) {
    case Theme::Mono:
      return mono_attribute(style);
    case Theme::Light:
      return colour_attribute(style, false);
    case Theme::Dark:
      break;
  }
  return colour_attribute(style, true);
}

ThemeChoice choose_theme(const std::optional<std::string>& setting, const char* no_color) {
  ThemeChoice choice;
  // Names are matched exactly, so "Light" counts as unknown and gives the warning. An absent
  // setting keeps Dark without one.
  if (setting && *setting == "light") {
    choice.theme = Theme::Light;
  } else if (setting && *setting == "mono") {
    choice.theme = Theme::Mono;
  } else if (setting && *setting != "dark") {
    choice.warning =
        fmt::format("Unknown theme `{}`, expected dark, light or mono: dark is used", *setting);
  }
  // Comes last so that it overrides the setting: "light" with NO_COLOR=1 ends as Mono. Null or an
  // empty value changes nothing.
  if (no_color != nullptr && *no_color != '\0') {
    choice.theme = Theme::Mono;
  }
  return choice;
}

}  // namespace quorvane::tui
