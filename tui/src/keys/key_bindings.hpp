#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "keys/key_chord.hpp"

namespace quorvane::tui {

// What the view's own keys do. These are fixed; a hotkey on one of them is
// refused when the view starts.
enum class ViewAction {
  MoveUp,
  MoveDown,
  NextPane,
  PreviousPane,
  AddSymbol,
  Help,
  Arm,
  CancelLast,
  CancelAll,
  Quit,
};

// The hotkeys' actions, as the configuration names them.
enum class HotkeyAction { LimitBuy, LimitSell, CloseHalf, ClosePosition };

// "limit_buy", "limit_sell", "close_half", "close_position".
const char* action_name(HotkeyAction action);

struct Hotkey {
  Chord chord;
  std::string key;  // as the configuration writes it
  HotkeyAction action = HotkeyAction::LimitBuy;
  std::optional<double> quantity;
  std::optional<double> price_offset;
};

// "move up", "next pane", "arm", ... for the debug log.
const char* view_action_name(ViewAction action);

// The view's own action on this chord, if any.
std::optional<ViewAction> view_action(const Chord& chord);

// The view's own keys with what they do, for the help screen.
struct KeyHelp {
  std::string keys;
  std::string what;
};
const std::vector<KeyHelp>& view_key_help();

// The configured hotkeys that can act, and one line for each binding that
// cannot: a chord no terminal sends, an unknown action, a second binding on
// one key, a binding on one of the view's own keys, a missing quantity.
struct KeyBindings {
  std::vector<Hotkey> hotkeys;
  std::vector<std::string> problems;
};
KeyBindings bind_hotkeys(const std::vector<HotkeyBinding>& bindings);

// The hotkey on this chord, or null.
const Hotkey* find_hotkey(const KeyBindings& bindings, const Chord& chord);

}  // namespace quorvane::tui
