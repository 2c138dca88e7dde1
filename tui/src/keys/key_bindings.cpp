/*
 * Holds the view's fixed keys and turns the configured bindings into hotkeys. bind_hotkeys reads
 * the chord with read_chord and passes the binding through a series of checks; the first that
 * fails adds a line to the problems and the loop goes on with the next binding. Chords on the
 * view's own keys are refused there, so a press can match view_action or find_hotkey but not both.
 */
#include "keys/key_bindings.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <utility>

namespace quorvane::tui {

namespace {

// Read in both directions, by action_named for the configuration and by action_name for messages,
// so the spellings cannot drift apart. An action without a row here cannot be configured and
// prints as "?".
constexpr std::array<std::pair<HotkeyAction, const char*>, 4> kActionNames = {{
    {HotkeyAction::LimitBuy, "limit_buy"},
    {HotkeyAction::LimitSell, "limit_sell"},
    {HotkeyAction::CloseHalf, "close_half"},
    {HotkeyAction::ClosePosition, "close_position"},
}};

// The match is exact, case included: "Limit_Buy" is an unknown action.
std::optional<HotkeyAction> action_named(const std::string& name) {
  for (const auto& [action, action_text] : kActionNames) {
    if (name == action_text) {
      return action;
    }
  }
  return std::nullopt;
}

// The two closing actions take their size from the position held, so a binding for them may leave
// the quantity out.
bool needs_quantity(HotkeyAction action) {
  return action == HotkeyAction::LimitBuy || action == HotkeyAction::LimitSell;
}

}  // namespace

const char* action_name(HotkeyAction action) {
  for (const auto& [known, name] : kActionNames) {
    if (known == action) {
      return name;
    }
  }
  return "?";
}

const char* view_action_name(ViewAction action) {
  switch (action) {
    case ViewAction::MoveUp:
      return "move up";
    case ViewAction::MoveDown:
      return "move down";
    case ViewAction::NextPane:
      return "next pane";
    case ViewAction::PreviousPane:
      return "previous pane";
    case ViewAction::AddSymbol:
      return "add symbol";
    case ViewAction::Help:
      return "keys";
    case ViewAction::Arm:
      return "arm or disarm";
    case ViewAction::CancelLast:
      return "cancel last";
    case ViewAction::CancelAll:
      return "cancel all";
    case ViewAction::Quit:
      break;
  }
  return "quit";
}

std::optional<ViewAction> view_action(const Chord& chord) {
  if (chord.key != NamedKey::None) {
    // A named key with a modifier is left free for hotkeys, such as Ctrl+Up. Shift+Tab still works
    // for the view because it is the separate key BackTab with no shift flag.
    if (chord.ctrl || chord.alt || chord.shift) {
      return std::nullopt;
    }
    switch (chord.key) {
      case NamedKey::Up:
        return ViewAction::MoveUp;
      case NamedKey::Down:
        return ViewAction::MoveDown;
      case NamedKey::Tab:
        return ViewAction::NextPane;
      case NamedKey::BackTab:
        return ViewAction::PreviousPane;
      default:
        return std::nullopt;
    }
  }
  // Alt with a character is also free for hotkeys: Alt+q does not quit.
  if (chord.alt) {
    return std::nullopt;
  }
  if (chord.ctrl) {
    // Lower-case letters are enough, since ctrl_chord stores the letter that way.
    switch (chord.character) {
      case 'a':
        return ViewAction::Arm;
      case 'u':
        return ViewAction::CancelLast;
      case 'x':
        return ViewAction::CancelAll;
      case 'c':
        return ViewAction::Quit;
      default:
        return std::nullopt;
    }
  }
  // Case matters without Ctrl: q quits, while Q is a different character and may be bound.
  switch (chord.character) {
    case 'k':
      return ViewAction::MoveUp;
    case 'j':
      return ViewAction::MoveDown;
    case '/':
      return ViewAction::AddSymbol;
    case '?':
      return ViewAction::Help;
    case 'q':
      return ViewAction::Quit;
    default:
      return std::nullopt;
  }
}

const std::vector<KeyHelp>& view_key_help() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. It is separate from the switch in view_action; a change to one needs the same change in
  // the other.
  static const std::vector<KeyHelp> help = {
      {"Up Down j k", "move the selection"},
      {"Tab Shift+Tab", "change pane"},
      {"/", "add a symbol to the watch list"},
      {"?", "show or hide the keys"},
      {"Ctrl+A", "arm or disarm the hotkeys"},
      {"Ctrl+U", "cancel the last order sent from the view"},
      {"Ctrl+X Ctrl+X", "cancel every working order of the account"},
      {"q Ctrl+C", "leave"},
  };
  return help;
}

KeyBindings bind_hotkeys(const std::vector<HotkeyBinding>& bindings) {
  KeyBindings bound;
  for (const HotkeyBinding& binding : bindings) {
    const ChordReading reading = read_chord(binding.key);
    if (const auto* why = std::get_if<std::string>(&reading)) {
      bound.problems.push_back(
          fmt::format("Hotkey {} ({}) ignored: {}", binding.key, binding.action, *why));
      continue;
    }
    const Chord chord = std::get<Chord>(reading);
    const auto action = action_named(binding.action);
    if (!action) {
      bound.problems.push_back(fmt::format(
          "Hotkey {} ignored: unknown action `{}`, expected limit_buy, limit_sell, close_half or "
          "close_position",
          binding.key, binding.action));
      continue;
    }
    // The test is on the chord, not on its spelling, so "Shift+Tab" is refused as well as
    // "BackTab".
    if (view_action(chord)) {
      bound.problems.push_back(
          fmt::format("Hotkey {} ({}) ignored: {} is one of the view's own keys", binding.key,
                      binding.action, chord_text(chord)));
      continue;
    }
    // The first accepted binding keeps the key, even if the second spells it differently: "Ctrl+M"
    // and "Enter" are one chord. A binding that was refused is not in the list and does not block
    // a later one.
    if (const Hotkey* first = find_hotkey(bound, chord)) {
      bound.problems.push_back(fmt::format("Hotkey {} ({}) ignored: {} is already bound to {} ({})",
                                           binding.key, binding.action, chord_text(chord),
                                           first->key, action_name(first->action)));
      continue;
    }
    // The negated test catches a missing quantity, zero, a negative number, infinity and NaN
    // together.
    if (needs_quantity(*action) &&
        !(binding.quantity && std::isfinite(*binding.quantity) && *binding.quantity > 0)) {
      bound.problems.push_back(fmt::format("Hotkey {} ({}) ignored: it needs a positive quantity",
                                           binding.key, binding.action));
      continue;
    }
    // Negative offsets are accepted, and an absent one counts as 0 when the order is priced.
    if (binding.price_offset && !std::isfinite(*binding.price_offset)) {
      bound.problems.push_back(fmt::format(
          "Hotkey {} ({}) ignored: its price_offset is not a number", binding.key, binding.action));
      continue;
    }
    bound.hotkeys.push_back(
        Hotkey{chord, binding.key, *action, binding.quantity, binding.price_offset});
  }
  return bound;
}

// Returns a pointer into the vector of bindings, so it must not be kept once that vector grows or
// goes away. Lists from bind_hotkeys hold a chord at most once, so the first match is the only
// one.
const Hotkey* find_hotkey(const KeyBindings& bindings, const Chord& chord) {
  for (const Hotkey& hotkey : bindings.hotkeys) {
    if (hotkey.chord == chord) {
      return &hotkey;
    }
  }
  return nullptr;
}

}  // namespace quorvane::tui
