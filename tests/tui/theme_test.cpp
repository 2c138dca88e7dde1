/*
 * Checks that the setting and the no-colour value together pick one theme, and that the styles
 * that warn stay recognisable in the attributes a theme gives them.
 */
#include "view/theme.hpp"

#include <gtest/gtest.h>

namespace quorvane::tui {
namespace {

TEST(ThemeTest, TheSettingAndNoColorChooseTheTheme) {
  // A null `no_color` stands for an unset value. {"light", "1"} gives Mono without a warning,
  // while {"light", ""} stays Light, so an empty value does not switch colour off.
  const struct {
    std::optional<std::string> setting;
    const char* no_color;
    Theme theme;
    bool warned;
  } cases[] = {
      {std::nullopt, nullptr, Theme::Dark, false}, {"dark", nullptr, Theme::Dark, false},
      {"light", nullptr, Theme::Light, false},     {"mono", nullptr, Theme::Mono, false},
      {"light", "1", Theme::Mono, false},          {"light", "", Theme::Light, false},
      {"solarized", nullptr, Theme::Dark, true},
  };
  for (const auto& c : cases) {
    const ThemeChoice choice = choose_theme(c.setting, c.no_color);
    EXPECT_EQ(choice.theme, c.theme) << c.setting.value_or("none");
    EXPECT_EQ(choice.warning.has_value(), c.warned) << c.setting.value_or("none");
  }
  EXPECT_EQ(*choose_theme("solarized", nullptr).warning,
            "Unknown theme `solarized`, expected dark, light or mono: dark is used");
}

TEST(ThemeTest, MonoUsesNoColourYetTheWarningsStillStandOut) {
  // The loop relies on Style::Hint being the last enumerator and on the values running from 0
  // without gaps; a style added after it would go unchecked.
  for (int i = 0; i <= static_cast<int>(Style::Hint); ++i) {
    const Attribute attribute = style_attribute(Theme::Mono, static_cast<Style>(i));
    EXPECT_EQ(attribute.foreground, Colour::Default);
    EXPECT_EQ(attribute.background, Colour::Default);
  }
  for (const Style style : {Style::Live, Style::Armed, Style::Selected}) {
    EXPECT_TRUE(style_attribute(Theme::Mono, style).reverse);
  }
  EXPECT_TRUE(style_attribute(Theme::Mono, Style::Negative).bold);
  EXPECT_NE(style_attribute(Theme::Dark, Style::Negative),
            style_attribute(Theme::Dark, Style::Positive));
  EXPECT_EQ(style_attribute(Theme::Light, Style::Live).background, Colour::Red);
  EXPECT_EQ(style_attribute(Theme::Dark, Style::Plain), Attribute{});
}

}  // namespace
}  // namespace quorvane::tui
