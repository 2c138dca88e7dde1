/*
 * Checks how configured hotkey texts become bound chords, and which keys the view keeps for
 * itself. bind_hotkeys returns the hotkeys that work together with one problem text for each that
 * does not, so a bad entry never stops the others. find_hotkey then looks a pressed chord up among
 * the bound ones, while view_action maps the view's own keys.
 */
#include "keys/key_bindings.hpp"

#include <gtest/gtest.h>

namespace quorvane::tui {
namespace {

// The defaults must bind without a single problem. Alt+1 and a plain 1 are different chords, so
// the first finds the sell and the second finds nothing.
TEST(KeyBindingsTest, TheDefaultHotkeysAllBind) {
  const KeyBindings bound = bind_hotkeys(default_hotkeys());
  EXPECT_EQ(bound.problems, std::vector<std::string>());
  ASSERT_EQ(bound.hotkeys.size(), 6u);
  Chord alt_one = character_chord('1');
  alt_one.alt = true;
  const Hotkey* sell = find_hotkey(bound, alt_one);
  // The pointer must be checked first, since find_hotkey returns null for an unbound chord.
  ASSERT_NE(sell, nullptr);
  EXPECT_EQ(sell->action, HotkeyAction::LimitSell);
  EXPECT_EQ(sell->price_offset, 0.05);
  EXPECT_EQ(find_hotkey(bound, character_chord('X'))->action, HotkeyAction::ClosePosition);
  EXPECT_EQ(find_hotkey(bound, character_chord('1')), nullptr);
}

// Nine bindings go in, eight are reported in the order they were written, and one is left. The
// first F6 wins and the second is the one reported. A limit order needs a quantity above zero, so
// both a missing one and -2 are refused, while the close actions need none. Shift+Tab is quoted as
// configured, but the reason names it BackTab, the chord it was read as.
TEST(KeyBindingsTest, BindingsThatCannotActAreReportedAndLeftOut) {
  const std::vector<HotkeyBinding> bindings = {
      {"Shift+1", "limit_buy", 1.0, std::nullopt},
      {"F5", "buy_everything", 1.0, std::nullopt},
      {"F6", "limit_buy", 1.0, std::nullopt},
      {"F6", "close_half", std::nullopt, std::nullopt},
      {"Ctrl+A", "close_position", std::nullopt, std::nullopt},
      {"q", "close_half", std::nullopt, std::nullopt},
      {"Shift+Tab", "close_half", std::nullopt, std::nullopt},
      {"F7", "limit_sell", std::nullopt, 0.05},
      {"F8", "limit_sell", -2.0, 0.05},
  };
  const KeyBindings bound = bind_hotkeys(bindings);
  EXPECT_EQ(bound.problems,
            (std::vector<std::string>{
                "Hotkey Shift+1 (limit_buy) ignored: a terminal sends Shift+1 as the character "
                "Shift types on the keyboard; write that character (\"Shift+!\" for Shift+1 on a "
                "US keyboard)",
                "Hotkey F5 ignored: unknown action `buy_everything`, expected limit_buy, "
                "limit_sell, close_half or close_position",
                "Hotkey F6 (close_half) ignored: F6 is already bound to F6 (limit_buy)",
                "Hotkey Ctrl+A (close_position) ignored: Ctrl+A is one of the view's own keys",
                "Hotkey q (close_half) ignored: q is one of the view's own keys",
                "Hotkey Shift+Tab (close_half) ignored: BackTab is one of the view's own keys",
                "Hotkey F7 (limit_sell) ignored: it needs a positive quantity",
                "Hotkey F8 (limit_sell) ignored: it needs a positive quantity",
            }));
  ASSERT_EQ(bound.hotkeys.size(), 1u);
  EXPECT_EQ(bound.hotkeys[0].key, "F6");
  EXPECT_EQ(bound.hotkeys[0].action, HotkeyAction::LimitBuy);
}

// Letters are case sensitive: q quits but Q does nothing. A key the view does not use gives an
// empty optional, as Enter does here.
TEST(KeyBindingsTest, TheViewsOwnKeys) {
  const struct {
    Chord chord;
    std::optional<ViewAction> action;
  } cases[] = {
      {named_chord(NamedKey::Up), ViewAction::MoveUp},
      {character_chord('k'), ViewAction::MoveUp},
      {character_chord('j'), ViewAction::MoveDown},
      {named_chord(NamedKey::Tab), ViewAction::NextPane},
      {character_chord('/'), ViewAction::AddSymbol},
      {character_chord('?'), ViewAction::Help},
      {ctrl_chord('a'), ViewAction::Arm},
      {ctrl_chord('u'), ViewAction::CancelLast},
      {ctrl_chord('x'), ViewAction::CancelAll},
      {character_chord('q'), ViewAction::Quit},
      {ctrl_chord('c'), ViewAction::Quit},
      {named_chord(NamedKey::Enter), std::nullopt},
      {character_chord('Q'), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(view_action(c.chord), c.action) << chord_text(c.chord);
  }
}

}  // namespace
}  // namespace quorvane::tui
