/*
 * Checks how a hotkey press becomes either an order or a sentence saying why none is made. The
 * fixture holds a press that is armed and has a fresh quote, a long position and an instrument; a
 * test changes one or more of these and calls decide(). The answer is a variant, which ticket_of
 * and refusal_of unpack so that a wrong outcome shows up as a readable failure. The cases cover
 * prices, quantities, refusals and the exact limits at which an order still passes.
 */
#include "hotkeys/hotkey_rules.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quorvane::tui {
namespace {

// Stands in for the current time in milliseconds, so quote ages do not depend on when the test
// runs.
constexpr std::int64_t kNow = 1'800'000'000'000;

// The press points at the fixture's own members, so a test may edit hotkey, quote, position or
// instrument after construction and decide() sees the change. A copied fixture would still point
// into the one it was copied from, so keep each in place.
struct Fixture {
  Hotkey hotkey;
  SeenQuote quote;
  Position position;
  Instrument instrument;
  HotkeyPress press;

  explicit Fixture(HotkeyAction action, std::optional<double> quantity = 1.0,
                   std::optional<double> offset = std::nullopt) {
    hotkey = Hotkey{character_chord('!'), "Shift+!", action, quantity, offset};
    quote.quote.symbol = "AAPL";
    quote.quote.bid = 187.40;
    quote.quote.ask = 187.45;
    // Half a second old, well within kQuoteFreshMs, so a test must age the quote on purpose to
    // have it refused.
    quote.received_ms = kNow - 500;
    position.symbol = "AAPL";
    position.quantity = 100;
    instrument.symbol = "AAPL";
    instrument.priceIncrement = 0.01;
    press.hotkey = &hotkey;
    press.armed = true;
    press.symbol = "AAPL";
    press.quote = &quote;
    press.position = &position;
    press.instrument = &instrument;
    press.now_ms = kNow;
  }

  HotkeyDecision decide() const { return decide_hotkey(press); }
};

// Returns a reference into the decision, so the decision must outlive it; that is why the tests
// keep the decision in a local variable. On a refusal it first records the reason as a failure,
// then std::get throws and ends the test.
const OrderTicket& ticket_of(const HotkeyDecision& decision) {
  if (const auto* why = std::get_if<std::string>(&decision)) {
    ADD_FAILURE() << *why;
  }
  return std::get<HotkeyOrder>(decision).ticket;
}

// Gives a plain text for an order as well, so comparing against an expected refusal fails with a
// message instead of throwing.
std::string refusal_of(const HotkeyDecision& decision) {
  return std::holds_alternative<std::string>(decision) ? std::get<std::string>(decision)
                                                       : "an order was made";
}

// A buy adds the offset to the ask, 187.45, and a sell takes it off the bid, 187.40. The result
// then lands on a price step: 187.40 - 0.05 = 187.35 becomes 187.25 with a step of 0.25, and
// 187.45 + 0.03 = 187.48 becomes 187.50 with a step of 0.05.
TEST(HotkeyRulesTest, LimitOrdersPriceFromTheQuoteWithTheOffsetOnTheTick) {
  const struct {
    HotkeyAction action;
    std::optional<double> offset;
    double increment;
    const char* side;
    double limit;
  } cases[] = {
      {HotkeyAction::LimitBuy, std::nullopt, 0.01, "BUY", 187.45},
      {HotkeyAction::LimitBuy, 0.05, 0.01, "BUY", 187.50},
      {HotkeyAction::LimitSell, 0.05, 0.01, "SELL", 187.35},
      {HotkeyAction::LimitSell, 0.05, 0.25, "SELL", 187.25},
      {HotkeyAction::LimitBuy, 0.03, 0.05, "BUY", 187.50},
      {HotkeyAction::LimitSell, 0.123, 0.001, "SELL", 187.277},
  };
  for (const auto& c : cases) {
    Fixture fixture(c.action, 3.0, c.offset);
    fixture.instrument.priceIncrement = c.increment;
    const HotkeyDecision decision = fixture.decide();
    const OrderTicket& ticket = ticket_of(decision);
    EXPECT_EQ(ticket.side, c.side);
    EXPECT_EQ(ticket.order_type, "LIMIT");
    EXPECT_EQ(ticket.time_in_force, "DAY");
    EXPECT_EQ(ticket.quantity, 3.0);
    EXPECT_EQ(ticket.symbol, "AAPL");
    // Stops the test here if no price was set, because the next check dereferences the optional.
    ASSERT_TRUE(ticket.limit_price.has_value());
    EXPECT_DOUBLE_EQ(*ticket.limit_price, c.limit) << c.side << " offset " << c.offset.value_or(0);
  }
}

// The step is priceIncrement if set, else ten to the power of minus precision (4 gives 0.0001),
// else 0.01, which also covers a null instrument. Precision is still set at the last step check,
// which proves that priceIncrement wins.
TEST(HotkeyRulesTest, ThePriceStepComesFromTheIncrementThenThePrecision) {
  Instrument instrument;
  EXPECT_EQ(price_increment(nullptr), 0.01);
  EXPECT_EQ(price_increment(&instrument), 0.01);
  instrument.precision = 4;
  EXPECT_DOUBLE_EQ(price_increment(&instrument), 0.0001);
  instrument.priceIncrement = 0.5;
  EXPECT_EQ(price_increment(&instrument), 0.5);
  // Rounding goes to the nearest step; cutting off would give 187.54.
  EXPECT_EQ(round_to_increment(187.5499999, 0.01), 187.55);
}

// Half is rounded down to a whole number: 3 gives 1 and 2.5 gives 1.25, so 1. A short of -7 is
// bought back by 3, since quantities are positive and the side carries the direction. Holding 1 or
// -1 rounds down to 0 and is refused.
TEST(HotkeyRulesTest, CloseHalfNeverSellsMoreThanHalfAndNeverTurnsTheSide) {
  const struct {
    double held;
    std::optional<double> quantity;  // none: refused
    const char* side;
  } cases[] = {
      {100, 50, "SELL"}, {3, 1, "SELL"},        {-7, 3, "BUY"},
      {2.5, 1, "SELL"},  {1, std::nullopt, ""}, {-1, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    Fixture fixture(HotkeyAction::CloseHalf, std::nullopt);
    fixture.position.quantity = c.held;
    const HotkeyDecision decision = fixture.decide();
    if (!c.quantity) {
      EXPECT_EQ(refusal_of(decision),
                fmt::format("A position of {} AAPL has nothing to halve.", c.held));
      // A refused case has no ticket to look at, and ticket_of would throw on it.
      continue;
    }
    const OrderTicket& ticket = ticket_of(decision);
    EXPECT_EQ(ticket.quantity, *c.quantity) << c.held;
    EXPECT_EQ(ticket.side, c.side) << c.held;
    EXPECT_EQ(ticket.order_type, "MARKET");
    EXPECT_FALSE(std::get<HotkeyOrder>(decision).closes_position);
  }
}

// The quantity is the size of the position without its sign, so -20 becomes a BUY of 20. The
// position code comes from the second field of positionKey, and closes_position tells this order
// apart from the one CloseHalf makes.
TEST(HotkeyRulesTest, ClosePositionClosesAllOfItByItsCode) {
  Fixture fixture(HotkeyAction::ClosePosition, std::nullopt);
  fixture.position.quantity = -20;
  fixture.position.positionKey = PositionKey{"3", "POS-2"};
  const HotkeyDecision decision = fixture.decide();
  const OrderTicket& ticket = ticket_of(decision);
  EXPECT_EQ(ticket.side, "BUY");
  EXPECT_EQ(ticket.quantity, 20);
  EXPECT_TRUE(std::get<HotkeyOrder>(decision).closes_position);
  EXPECT_EQ(std::get<HotkeyOrder>(decision).position_code, "POS-2");
}

// Each case spoils one condition of a fixture that would otherwise give an order, so the refusal
// can only come from that change. The stale ask is kQuoteFreshMs + 2000 ms old and reads as 12 s.
// Closing the long position sells, so it needs a fresh bid, and its full 100 shares count against
// the quantity limit.
TEST(HotkeyRulesTest, RefusalsSayWhyAndSendNothing) {
  const struct {
    const char* name;
    HotkeyAction action;
    void (*change)(Fixture&);
    const char* refusal;
  } cases[] = {
      {"unarmed", HotkeyAction::LimitBuy, [](Fixture& f) { f.press.armed = false; },
       "Hotkeys are not armed (Ctrl+A arms them): nothing sent."},
      {"no row", HotkeyAction::LimitBuy, [](Fixture& f) { f.press.symbol = ""; },
       "No row selected: nothing sent."},
      {"no quote", HotkeyAction::LimitBuy, [](Fixture& f) { f.press.quote = nullptr; },
       "No ask for AAPL: no order sent."},
      {"no bid", HotkeyAction::LimitSell, [](Fixture& f) { f.quote.quote.bid.reset(); },
       "No bid for AAPL: no order sent."},
      {"stale ask", HotkeyAction::LimitBuy,
       [](Fixture& f) { f.quote.received_ms = kNow - kQuoteFreshMs - 2000; },
       "The ask of AAPL is 12 s old: no order sent."},
      {"stale bid for a close", HotkeyAction::ClosePosition,
       [](Fixture& f) { f.quote.received_ms = kNow - 60000; },
       "The bid of AAPL is 60 s old: no order sent."},
      {"flat", HotkeyAction::CloseHalf, [](Fixture& f) { f.position.quantity = 0; },
       "No position in AAPL to close."},
      {"no position", HotkeyAction::ClosePosition, [](Fixture& f) { f.press.position = nullptr; },
       "No position in AAPL to close."},
      {"quantity limit", HotkeyAction::LimitBuy,
       [](Fixture& f) {
         f.hotkey.quantity = 5;
         f.press.limits.max_order_quantity = 4;
       },
       "5 is more than max_order_quantity 4: no order sent."},
      {"notional limit", HotkeyAction::LimitBuy,
       [](Fixture& f) {
         f.hotkey.quantity = 2;
         f.press.limits.max_order_notional = 300;
       },
       "2 x 187.45 = 374.9 is more than max_order_notional 300: no order sent."},
      {"close over the quantity limit", HotkeyAction::ClosePosition,
       [](Fixture& f) { f.press.limits.max_order_quantity = 10; },
       "100 is more than max_order_quantity 10: no order sent."},
  };
  for (const auto& c : cases) {
    Fixture fixture(c.action);
    c.change(fixture);
    EXPECT_EQ(refusal_of(fixture.decide()), c.refusal) << c.name;
  }
}

// The limits are inclusive: quantity 2 against 2, 2 x 187.45 = 374.90 against 374.90, and a quote
// exactly kQuoteFreshMs old all pass. Doubling is exact in binary floating point, so the notional
// comparison does not hang on a rounding error.
TEST(HotkeyRulesTest, OrdersAtTheLimitsPass) {
  Fixture fixture(HotkeyAction::LimitBuy, 2.0);
  fixture.press.limits.max_order_quantity = 2;
  fixture.press.limits.max_order_notional = 374.90;
  fixture.quote.received_ms = kNow - kQuoteFreshMs;
  EXPECT_EQ(ticket_of(fixture.decide()).quantity, 2.0);
}

}  // namespace
}  // namespace quorvane::tui
