#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hotkeys/hotkey_rules.hpp"
#include "keys/key_bindings.hpp"
#include "state/broker_state.hpp"

namespace quorvane::tui {

enum class Pane { Positions, Orders, Watch };

enum class MessageKind { Info, Good, Warning, Error };

struct ViewMessage {
  std::int64_t time_ms = 0;  // epoch milliseconds
  MessageKind kind = MessageKind::Info;
  std::string text;
};

// A line the user is typing into, ended by Enter, abandoned by Esc.
struct Prompt {
  enum class Purpose { AddSymbol, ArmLiveAccount };
  Purpose purpose = Purpose::AddSymbol;
  std::string typed;
};

// Everything the screen shows beside the broker state.
struct ViewModel {
  std::string broker;      // "dxtrade", "ibkr"
  std::string account_id;  // the account orders go to
  bool live = true;
  bool connected = false;
  std::string connection_note;  // after "Disconnected": what the view does about it
  bool armed = false;
  Pane pane = Pane::Positions;
  std::size_t selected = 0;  // row of the pane
  std::vector<std::string> watch_list;
  std::map<std::string, SeenQuote> quotes;  // as they reached the view
  // Why the broker has no prices for a symbol, when it said so.
  std::map<std::string, std::string> quote_failures;
  std::deque<ViewMessage> messages;  // newest last
  std::optional<Prompt> prompt;
  bool help = false;
  // When a first Ctrl+X was pressed; a second within a second cancels all.
  std::optional<std::int64_t> cancel_all_pressed_ms;
  KeyBindings bindings;
};

// How many messages the view keeps.
inline constexpr std::size_t kKeptMessages = 20;

void add_message(ViewModel& model, std::int64_t time_ms, MessageKind kind, std::string text);

// The orders of the state still working at the broker.
std::vector<const Order*> working_orders(const BrokerState& state);

// The symbols a live view watches: the ones asked for, then those of the
// account's positions and working orders, each once.
std::vector<std::string> watched_symbols(const BrokerState& state,
                                         const std::vector<std::string>& asked);

// The number of rows of a pane.
std::size_t pane_rows(const BrokerState& state, const ViewModel& model, Pane pane);

// The pane the view starts in: the positions, or the watch list when there
// are no positions.
Pane first_pane(const BrokerState& state);

// The symbol of the selected row; empty when the pane has no rows.
std::string selected_symbol(const BrokerState& state, const ViewModel& model);

// The position of the selected row in the positions pane, else the only
// position in the selected symbol; null when there is none or several.
const Position* selected_position(const BrokerState& state, const ViewModel& model);

// The selection moved by `step` rows, or into the next or previous pane,
// kept inside the pane.
void move_selection(const BrokerState& state, ViewModel& model, int step);
void change_pane(ViewModel& model, int step);

// The instrument of a symbol, when the state knows it.
const Instrument* instrument_of(const BrokerState& state, const std::string& symbol);

}  // namespace quorvane::tui
