/*
 * Turns one decoded key at a time into changes to the view model and, where the key asks for more
 * than that, a request returned to the caller. An open prompt takes the key first, then Escape,
 * then the view's own actions; the hotkeys come last. No order is sent or cancelled here. Arming
 * needs a connected broker, and on a live account the typed id as well; losing the connection
 * disarms again.
 */
#include "live/view_controller.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "text/case_mapping.hpp"

namespace quorvane::tui {

namespace {

using Request = KeyOutcome::Request;

// Does no checks of its own: both callers have made sure that the broker is connected.
void arm(ViewModel& model, std::int64_t now_ms) {
  model.armed = true;
  add_message(model, now_ms, MessageKind::Warning,
              fmt::format("Hotkeys ARMED on account {}: one key sends an order", model.account_id));
}

KeyOutcome finish_prompt(ViewModel& model, std::int64_t now_ms) {
  // Copied first, because the reset on the next line destroys the prompt that is still needed
  // below.
  const Prompt prompt = *model.prompt;
  model.prompt.reset();
  if (prompt.purpose == Prompt::Purpose::ArmLiveAccount) {
    if (prompt.typed == model.account_id && model.connected) {
      arm(model, now_ms);
    } else {
      add_message(model, now_ms, MessageKind::Warning,
                  "Not armed: the id typed is not the account's");
    }
    return {};
  }
  // Upper case before the search, so that "abc" finds an "ABC" already on the list instead of
  // adding it twice.
  const std::string symbol = utf8_to_upper(prompt.typed);
  if (symbol.empty()) {
    return {};
  }
  if (std::find(model.watch_list.begin(), model.watch_list.end(), symbol) ==
      model.watch_list.end()) {
    model.watch_list.push_back(symbol);
  }
  model.pane = Pane::Watch;
  // A symbol already listed is selected and requested again just like a new one; an empty entry
  // has returned before this.
  model.selected =
      static_cast<std::size_t>(std::find(model.watch_list.begin(), model.watch_list.end(), symbol) -
                               model.watch_list.begin());
  return {Request::Watch, nullptr, symbol};
}

// Keys while a prompt is open go into it; Ctrl+C still leaves.
KeyOutcome type_into_prompt(ViewModel& model, const Chord& chord, std::int64_t now_ms) {
  if (chord == ctrl_chord('c')) {
    return {Request::Quit, nullptr, ""};
  }
  if (chord.key == NamedKey::Escape) {
    model.prompt.reset();
    return {};
  }
  if (chord.key == NamedKey::Enter) {
    return finish_prompt(model, now_ms);
  }
  if (chord.key == NamedKey::Backspace) {
    if (!model.prompt->typed.empty()) {
      model.prompt->typed.pop_back();
    }
    return {};
  }
  // Takes printable ASCII without the space, up to 40 characters. One byte per character is what
  // lets Backspace remove a whole character with pop_back.
  if (chord.key == NamedKey::None && !chord.ctrl && !chord.alt && chord.character >= 0x21 &&
      chord.character < 0x7f && model.prompt->typed.size() < 40) {
    model.prompt->typed += static_cast<char>(chord.character);
  }
  return {};
}

// Disarming comes first and has no conditions, so it works without a connection too. A live
// account is not armed here: the prompt opens, and finish_prompt arms once the id matches.
KeyOutcome toggle_arming(ViewModel& model, std::int64_t now_ms) {
  if (model.armed) {
    model.armed = false;
    add_message(model, now_ms, MessageKind::Info, "Hotkeys disarmed");
    return {};
  }
  if (!model.connected) {
    add_message(model, now_ms, MessageKind::Warning, "Not armed: the broker is not connected");
    return {};
  }
  if (model.live) {
    model.prompt = Prompt{Prompt::Purpose::ArmLiveAccount, ""};
    return {};
  }
  arm(model, now_ms);
  return {};
}

}  // namespace

KeyOutcome handle_key(const BrokerState& state, ViewModel& model, const Chord& chord,
                      std::int64_t now_ms) {
  // Must come before the action lookup, or letters typed into a prompt would run the view's
  // actions.
  if (model.prompt) {
    return type_into_prompt(model, chord, now_ms);
  }
  if (chord.key == NamedKey::Escape) {
    model.help = false;
    return {};
  }
  if (const auto action = view_action(chord)) {
    // Another view action between two Ctrl+X presses withdraws the first, so the next press has to
    // be confirmed anew.
    if (*action != ViewAction::CancelAll) {
      model.cancel_all_pressed_ms.reset();
    }
    switch (*action) {
      case ViewAction::MoveUp:
        move_selection(state, model, -1);
        return {};
      case ViewAction::MoveDown:
        move_selection(state, model, 1);
        return {};
      case ViewAction::NextPane:
        change_pane(model, 1);
        return {};
      case ViewAction::PreviousPane:
        change_pane(model, -1);
        return {};
      case ViewAction::AddSymbol:
        model.prompt = Prompt{Prompt::Purpose::AddSymbol, ""};
        return {};
      case ViewAction::Help:
        model.help = !model.help;
        return {};
      case ViewAction::Arm:
        return toggle_arming(model, now_ms);
      case ViewAction::CancelLast:
        return {Request::CancelLast, nullptr, ""};
      case ViewAction::CancelAll:
        // After a first press at 5000 ms, one at 6000 still cancels; one at 6001 counts as a new
        // first press.
        if (model.cancel_all_pressed_ms &&
            now_ms - *model.cancel_all_pressed_ms <= kCancelAllWindowMs) {
          model.cancel_all_pressed_ms.reset();
          return {Request::CancelAll, nullptr, ""};
        }
        model.cancel_all_pressed_ms = now_ms;
        add_message(model, now_ms, MessageKind::Warning,
                    fmt::format("Ctrl+X again within a second cancels all {} working orders of {}",
                                working_orders(state).size(), model.account_id));
        return {};
      case ViewAction::Quit:
        return {Request::Quit, nullptr, ""};
    }
  }
  model.cancel_all_pressed_ms.reset();
  // Whether hotkeys are armed is not looked at here; the request goes out with the selected symbol
  // and the caller decides.
  if (const Hotkey* hotkey = find_hotkey(model.bindings, chord)) {
    return {Request::Hotkey, hotkey, selected_symbol(state, model)};
  }
  return {};
}

void connection_lost(ViewModel& model, std::int64_t now_ms, const std::string& why) {
  model.connected = false;
  // An id typed for the lost connection must not arm later; a prompt for a symbol stays open.
  if (model.prompt && model.prompt->purpose == Prompt::Purpose::ArmLiveAccount) {
    model.prompt.reset();
  }
  // The message is made before the flag is cleared, since its text depends on whether hotkeys were
  // armed.
  add_message(model, now_ms, MessageKind::Error,
              model.armed ? fmt::format("{}: hotkeys disarmed", why) : why);
  model.armed = false;
}

}  // namespace quorvane::tui
