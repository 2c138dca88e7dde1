#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "broker/order_ticket.hpp"
#include "keys/key_bindings.hpp"
#include "models/records.hpp"

namespace quorvane::tui {

// A quote with the time it reached the view (epoch milliseconds of the
// machine's clock, so that the broker's clock does not decide freshness).
struct SeenQuote {
  Quote quote;
  std::int64_t received_ms = 0;
};

// A quote older than this prices no hotkey order.
inline constexpr std::int64_t kQuoteFreshMs = 10000;

// The [tui] limits on one hotkey order; absent: no limit.
struct HotkeyLimits {
  std::optional<double> max_order_quantity;
  std::optional<double> max_order_notional;
};

// What a hotkey acts on when it is pressed.
struct HotkeyPress {
  const Hotkey* hotkey = nullptr;
  bool armed = false;
  std::string symbol;                      // the selected row's; empty when none
  const SeenQuote* quote = nullptr;        // of the symbol, when the view has one
  const Position* position = nullptr;      // of the symbol in the current account
  const Instrument* instrument = nullptr;  // of the symbol, when known
  HotkeyLimits limits;
  std::int64_t now_ms = 0;
};

// The order a hotkey sends. A whole close goes as `close` sends it: by
// position code on DXtrade, as a market order elsewhere; the ticket is that
// market order.
struct HotkeyOrder {
  OrderTicket ticket;
  bool closes_position = false;
  std::string position_code;
};

// The order, or why none is sent (a full sentence for the message line).
using HotkeyDecision = std::variant<HotkeyOrder, std::string>;

HotkeyDecision decide_hotkey(const HotkeyPress& press);

// The instrument's price step: its price increment, else one unit of its
// price precision, else a cent.
double price_increment(const Instrument* instrument);

// The price on the nearest multiple of the step.
double round_to_increment(double price, double increment);

}  // namespace quorvane::tui
