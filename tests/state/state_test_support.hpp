/*
 * Builds bare broker records for state tests and prints a whole BrokerState when an assertion
 * fails. Each builder starts from a default-constructed record, sets the few fields passed in and
 * returns it by value, so whatever it does not set keeps the record type's own default. PrintTo
 * flattens the state's lists, caches and received flags onto one line, so a failed comparison
 * shows what each state held.
 */
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "state/broker_state.hpp"

// Small record builders for state tests: only the fields a test looks at.
namespace quorvane::testing_support {

inline Account account(std::string id) {
  Account out;
  out.id = std::move(id);
  return out;
}

inline Order order(std::string order_id) {
  Order out;
  out.orderId = std::move(order_id);
  return out;
}

inline Position position(std::optional<std::string> symbol,
                         std::optional<std::string> instrument_id = std::nullopt) {
  Position out;
  out.symbol = std::move(symbol);
  // The key is set only when an id is given, so position("AAPL") has no positionKey at all, which
  // is not the same as a key with empty fields. The key's second field stays empty either way.
  if (instrument_id) {
    out.positionKey = PositionKey{std::move(instrument_id), std::nullopt};
  }
  return out;
}

inline Instrument instrument(std::optional<std::string> id, std::optional<std::string> symbol,
                             std::optional<std::string> description = std::nullopt) {
  Instrument out;
  out.id = std::move(id);
  out.symbol = std::move(symbol);
  out.description = std::move(description);
  return out;
}

inline AccountMetrics metrics_with_equity(double equity) {
  AccountMetrics out;
  out.equity = equity;
  return out;
}

inline Quote quote(std::string symbol, std::optional<double> bid, std::optional<double> ask,
                   std::optional<double> last = std::nullopt) {
  Quote out;
  out.symbol = std::move(symbol);
  out.bid = bid;
  out.ask = ask;
  out.last = last;
  return out;
}

}  // namespace quorvane::testing_support

namespace quorvane {

// A readable summary for failure messages (GoogleTest finds it by ADL).
inline void PrintTo(const BrokerState& state, std::ostream* os) {
  // Joins one piece of text per item, each followed by a space, so a filled list prints as [A B ]
  // and an empty one as []. The callback picks the text, which lets all four record lists share
  // the loop.
  const auto names = [](const auto& items, auto name) {
    std::string out;
    for (const auto& item : items) {
      out += name(item) + " ";
    }
    return out;
  };
  const auto or_none = [](const auto& text) { return std::string(text.value_or("<none>")); };
  *os << "current=" << (state.current_account ? state.current_account->id : "<none>")
      << " metrics.equity="
      << (state.metrics && state.metrics->equity ? std::to_string(*state.metrics->equity)
                                                 : "<none>")
      << " accounts=[" << names(state.accounts, [](const Account& a) { return a.id; }) << "]"
      << " positions=["
      << names(state.positions, [&](const Position& p) { return or_none(p.symbol); }) << "]"
      << (state.positions_received ? "" : "(not received)") << " orders=["
      << names(state.orders, [&](const Order& o) { return or_none(o.orderId); }) << "]"
      << (state.orders_received ? "" : "(not received)") << " instruments=["
      << names(
             state.instruments,
             [&](const Instrument& i) { return or_none(i.symbol) + "/" + or_none(i.description); })
      << "] held_positions=" << state.buffered_positions.size()
      << " held_orders=" << state.buffered_orders.size()
      << " cached_metrics=" << state.metrics_cache.size() << " quotes=" << state.quotes.size()
      << " locates=" << state.short_locates.size();
}

}  // namespace quorvane
