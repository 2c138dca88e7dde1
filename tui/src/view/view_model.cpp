/*
 * Works out what the view watches, lists and has selected from the broker state and the view
 * model. The selection is a row number within the active pane, so counting, selecting and drawing
 * must use the same rows; for orders that is the list from working_orders, not state.orders.
 * Returned pointers lead into the state and hold only while its lists are unchanged.
 */
#include "view/view_model.hpp"

#include <algorithm>

#include "orders/order_status.hpp"

namespace quorvane::tui {

namespace {

// In the order of the enum, because change_pane uses a Pane's number as the index.
constexpr Pane kPanes[] = {Pane::Positions, Pane::Orders, Pane::Watch};

}  // namespace

void add_message(ViewModel& model, std::int64_t time_ms, MessageKind kind, std::string text) {
  model.messages.push_back(ViewMessage{time_ms, kind, std::move(text)});
  while (model.messages.size() > kKeptMessages) {
    model.messages.pop_front();
  }
}

std::vector<const Order*> working_orders(const BrokerState& state) {
  std::vector<const Order*> working;
  for (const Order& order : state.orders) {
    if (!is_final_order(order)) {
      working.push_back(&order);
    }
  }
  return working;
}

namespace {

void add_unique(std::vector<std::string>& symbols, const std::string& symbol) {
  if (!symbol.empty() && std::find(symbols.begin(), symbols.end(), symbol) == symbols.end()) {
    symbols.push_back(symbol);
  }
}

}  // namespace

std::vector<std::string> watched_symbols(const BrokerState& state,
                                         const std::vector<std::string>& asked) {
  // Order of first appearance: A and B asked for, a position in B and an order in C give A, B, C.
  // Empty symbols are left out.
  std::vector<std::string> symbols;
  for (const std::string& symbol : asked) {
    add_unique(symbols, symbol);
  }
  for (const Position& position : state.positions) {
    add_unique(symbols, std::string(position.symbol.value_or("")));
  }
  for (const Order* order : working_orders(state)) {
    add_unique(symbols, order_symbol(*order).value_or(""));
  }
  return symbols;
}

std::size_t pane_rows(const BrokerState& state, const ViewModel& model, Pane pane) {
  switch (pane) {
    case Pane::Positions:
      return state.positions.size();
    case Pane::Orders:
      return working_orders(state).size();
    case Pane::Watch:
      break;
  }
  return model.watch_list.size();
}

Pane first_pane(const BrokerState& state) {
  return state.positions.empty() ? Pane::Watch : Pane::Positions;
}

std::string selected_symbol(const BrokerState& state, const ViewModel& model) {
  // The rows may have become fewer since the selection was made, so it is checked before it serves
  // as an index.
  if (model.selected >= pane_rows(state, model, model.pane)) {
    return "";
  }
  switch (model.pane) {
    case Pane::Positions:
      return std::string(state.positions[model.selected].symbol.value_or(""));
    case Pane::Orders:
      return order_symbol(*working_orders(state)[model.selected]).value_or("");
    case Pane::Watch:
      break;
  }
  return model.watch_list[model.selected];
}

const Position* selected_position(const BrokerState& state, const ViewModel& model) {
  // The row itself is the answer here, even if another position has the same symbol.
  if (model.pane == Pane::Positions) {
    return model.selected < state.positions.size() ? &state.positions[model.selected] : nullptr;
  }
  const std::string symbol = selected_symbol(state, model);
  const Position* found = nullptr;
  for (const Position& position : state.positions) {
    if (!symbol.empty() && position.symbol == symbol) {
      // A second match leaves no single answer, so neither is returned.
      if (found != nullptr) {
        return nullptr;
      }
      found = &position;
    }
  }
  return found;
}

void move_selection(const BrokerState& state, ViewModel& model, int step) {
  const std::size_t rows = pane_rows(state, model, model.pane);
  // Without rows the clamp's upper bound would be -1, below its lower one.
  if (rows == 0) {
    model.selected = 0;
    return;
  }
  // Signed, so moving above the first row doesn't wrap: selected 2 with step -5 gives -3, clamped
  // to 0.
  const auto wanted = static_cast<long long>(model.selected) + step;
  model.selected =
      static_cast<std::size_t>(std::clamp<long long>(wanted, 0, static_cast<long long>(rows) - 1));
}

void change_pane(ViewModel& model, int step) {
  const auto at = static_cast<int>(model.pane);
  // Adding 3 keeps a step back from going negative: from Positions, (0 - 1 + 3) % 3 = 2 is Watch.
  model.pane = kPanes[static_cast<std::size_t>((at + step + 3) % 3)];
  model.selected = 0;
}

const Instrument* instrument_of(const BrokerState& state, const std::string& symbol) {
  const auto found =
      std::find_if(state.instruments.begin(), state.instruments.end(),
                   [&](const Instrument& instrument) { return instrument.symbol == symbol; });
  return found == state.instruments.end() ? nullptr : &*found;
}

}  // namespace quorvane::tui
