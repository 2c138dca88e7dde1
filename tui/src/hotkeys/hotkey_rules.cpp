/*
 * Turns one hotkey press into an order, or into the sentence that says why there is none.
 * decide_hotkey checks the arming and the symbol, then hands over to limit_order or close_order;
 * both take a price from fresh_price, test the size with over_limits and start from the same
 * ticket. Nothing is sent or remembered here, and the time comes in with the press, so the same
 * press gives the same decision.
 */
#include "hotkeys/hotkey_rules.hpp"

#include <fmt/format.h>

#include <cmath>

namespace quorvane::tui {

namespace {

constexpr double kCent = 0.01;

// 10 as "10", 2.5 as "2.5", a price as it would be sent.
std::string number_text(double value) {
  // Fixed notation with ten places always puts a point in a finite number, and trimming stops
  // there: 100 becomes "100.0000000000", then "100.", then "100", with its own zeros kept.
  std::string text = fmt::format("{:.10f}", value);
  while (text.back() == '0') {
    text.pop_back();
  }
  if (text.back() == '.') {
    text.pop_back();
  }
  return text;
}

// The price a side of the order is priced or filled from: the ask for a
// buy, the bid for a sell; why there is none otherwise.
std::variant<double, std::string> fresh_price(const HotkeyPress& press, const std::string& side) {
  const bool buying = side == "BUY";
  const char* name = buying ? "ask" : "bid";
  // A missing quote and a quote without this side both end up as no price, so the test below also
  // guards the later use of press.quote.
  const std::optional<double> price =
      press.quote == nullptr ? std::nullopt
                             : (buying ? press.quote->quote.ask : press.quote->quote.bid);
  if (!price || !std::isfinite(*price) || *price <= 0) {
    return fmt::format("No {} for {}: no order sent.", name, press.symbol);
  }
  const std::int64_t age_ms = press.now_ms - press.quote->received_ms;
  // A quote exactly 10000 ms old still prices an order; at 10001 ms it is refused, and the message
  // shows 10 s because the division drops the remainder.
  if (age_ms > kQuoteFreshMs) {
    return fmt::format("The {} of {} is {} s old: no order sent.", name, press.symbol,
                       age_ms / 1000);
  }
  return *price;
}

// Returns the reason for a refusal, or nothing when the order fits. An absent limit is skipped,
// and a value equal to its limit passes: 100 at 50 fits a max_order_notional of 5000.
std::optional<std::string> over_limits(const HotkeyLimits& limits, double quantity, double price) {
  if (limits.max_order_quantity && quantity > *limits.max_order_quantity) {
    return fmt::format("{} is more than max_order_quantity {}: no order sent.",
                       number_text(quantity), number_text(*limits.max_order_quantity));
  }
  const double notional = quantity * price;
  if (limits.max_order_notional && notional > *limits.max_order_notional) {
    return fmt::format("{} x {} = {} is more than max_order_notional {}: no order sent.",
                       number_text(quantity), number_text(price), number_text(notional),
                       number_text(*limits.max_order_notional));
  }
  return std::nullopt;
}

// The common base is a market order for the day; limit_order then changes the type and adds the
// price.
OrderTicket ticket(const std::string& symbol, const std::string& side, double quantity) {
  OrderTicket order;
  order.symbol = symbol;
  order.side = side;
  order.order_type = "MARKET";
  order.quantity = quantity;
  order.time_in_force = "DAY";
  return order;
}

HotkeyDecision limit_order(const HotkeyPress& press, const std::string& side) {
  const auto price = fresh_price(press, side);
  if (const auto* why = std::get_if<std::string>(&price)) {
    return *why;
  }
  const double offset = press.hotkey->price_offset.value_or(0);
  // A positive offset moves the limit towards filling: an ask of 187.50 with 0.05 gives a buy at
  // 187.55, a bid of 187.40 gives a sell at 187.35.
  const double wanted = std::get<double>(price) + (side == "BUY" ? offset : -offset);
  // Rounding comes before the limit check, so the notional is worked out from the price that is
  // really sent.
  const double limit = round_to_increment(wanted, price_increment(press.instrument));
  // A sell offset larger than the bid lands here, as 0.03 less 0.05 gives -0.02. Written as a
  // negation so that NaN is refused too.
  if (!(limit > 0)) {
    return fmt::format("A limit of {} for {} is not a price: no order sent.", number_text(limit),
                       press.symbol);
  }
  // bind_hotkeys accepts a limit hotkey only with a positive quantity, so the fallback of 0 does
  // not arise for hotkeys it built.
  const double quantity = press.hotkey->quantity.value_or(0);
  if (auto why = over_limits(press.limits, quantity, limit)) {
    return *why;
  }
  HotkeyOrder order{ticket(press.symbol, side, quantity), false, ""};
  order.ticket.order_type = "LIMIT";
  order.ticket.limit_price = limit;
  return order;
}

HotkeyDecision close_order(const HotkeyPress& press, bool half) {
  // The sign carries the direction: above zero is held long and closed by selling, below zero is
  // short and closed by buying.
  const double held = press.position == nullptr ? 0 : press.position->quantity.value_or(0);
  if (held == 0 || !std::isfinite(held)) {
    return fmt::format("No position in {} to close.", press.symbol);
  }
  const std::string side = held > 0 ? "SELL" : "BUY";
  // Halves round down to whole units: 7 sells 3, -5 buys 2, and 1 gives 0, which is refused below.
  // A whole close keeps fractions, so 0.5 can still be closed.
  const double quantity = half ? std::floor(std::fabs(held) / 2) : std::fabs(held);
  if (quantity < 1 && half) {
    return fmt::format("A position of {} {} has nothing to halve.", number_text(held),
                       press.symbol);
  }
  // The price does not go into the market ticket. It serves the notional limit, and a missing or
  // stale quote therefore stops a close as well.
  const auto price = fresh_price(press, side);
  if (const auto* why = std::get_if<std::string>(&price)) {
    return *why;
  }
  if (auto why = over_limits(press.limits, quantity, std::get<double>(price))) {
    return *why;
  }
  // Only a whole close is marked as closing the position; a half goes out as an ordinary market
  // order on the opposite side.
  HotkeyOrder order{ticket(press.symbol, side, quantity), !half, ""};
  // The position is not null here, since a null one counts as 0 held and has already returned.
  // Without a key or code, position_code stays empty.
  if (!half && press.position->positionKey) {
    order.position_code = std::string(press.position->positionKey->positionCode.value_or(""));
  }
  return order;
}

}  // namespace

double price_increment(const Instrument* instrument) {
  if (instrument == nullptr) {
    return kCent;
  }
  if (instrument->priceIncrement && *instrument->priceIncrement > 0 &&
      std::isfinite(*instrument->priceIncrement)) {
    return *instrument->priceIncrement;
  }
  // A precision of 2 gives 0.01 and 0 gives 1. The cap of 10 matches the ten places
  // round_to_increment keeps; a finer step would be rounded away there.
  if (instrument->precision && *instrument->precision >= 0 && *instrument->precision <= 10) {
    return std::pow(10.0, -*instrument->precision);
  }
  return kCent;
}

// Counts whole steps, then multiplies back: 187.553 at 0.05 is 3751.06 steps, rounded to 3751,
// giving 187.55. The increment must not be zero, which price_increment ensures by returning
// positive steps.
double round_to_increment(double price, double increment) {
  const double steps = std::round(price / increment);
  // Cut the binary noise of the product (187.55000000000001) at ten places.
  return std::round(steps * increment * 1e10) / 1e10;
}

HotkeyDecision decide_hotkey(const HotkeyPress& press) {
  // Both refusals come before press.hotkey is read; past them it must point to a hotkey.
  if (!press.armed) {
    return std::string("Hotkeys are not armed (Ctrl+A arms them): nothing sent.");
  }
  if (press.symbol.empty()) {
    return std::string("No row selected: nothing sent.");
  }
  switch (press.hotkey->action) {
    case HotkeyAction::LimitBuy:
      return limit_order(press, "BUY");
    case HotkeyAction::LimitSell:
      return limit_order(press, "SELL");
    case HotkeyAction::CloseHalf:
      return close_order(press, true);
    case HotkeyAction::ClosePosition:
      break;
  }
  return close_order(press, false);
}

}  // namespace quorvane::tui
