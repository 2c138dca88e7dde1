/*
 * Checks the conversions between TWS's vocabulary and the domain types as plain function calls,
 * with no gateway or connection. Most tests walk a table of inputs and expected results: words for
 * order types, statuses, sides and times in force, then contracts, then the codes of TWS notices.
 * The last tests build a whole Order from an open order and an optional status record, starting
 * from the order that limit_order returns. The tests share no state and can run in any order.
 */
#include "ibkr/order_mapping.hpp"

#include <gtest/gtest.h>

#include "ibkr/contract_mapping.hpp"
#include "ibkr/order_notices.hpp"

namespace quorvane::ibkr {
namespace {

// The tables differ in how they treat a word they do not know. A status comes back in upper case,
// so "submitted" gives "SUBMITTED" and not "WORKING", while the time in force OPG falls back to
// DAY. The upper-casing has to understand UTF-8: the bytes C3 B6 become C3 96, which a byte-wise
// ASCII conversion would leave alone.
TEST(IbkrOrderMappingTest, VocabularyTables) {
  const struct {
    // The four functions share this signature, so a pointer to the function lets one table cover
    // them.
    std::string (*map)(std::string_view);
    const char* tws;
    const char* domain;
  } cases[] = {
      {order_type_from_tws, "MKT", "MARKET"},
      {order_type_from_tws, "LMT", "LIMIT"},
      {order_type_from_tws, "STP", "STOP"},
      {order_type_from_tws, "STP LMT", "STOP_LIMIT"},
      {order_type_from_tws, "TRAIL", "TRAIL"},
      {order_status_from_tws, "ApiPending", "PENDING"},
      {order_status_from_tws, "PendingSubmit", "PENDING"},
      {order_status_from_tws, "PreSubmitted", "PENDING"},
      {order_status_from_tws, "Submitted", "WORKING"},
      {order_status_from_tws, "Filled", "FILLED"},
      {order_status_from_tws, "Cancelled", "CANCELLED"},
      {order_status_from_tws, "ApiCancelled", "CANCELLED"},
      {order_status_from_tws, "Inactive", "REJECTED"},
      {order_status_from_tws, "PendingCancel", "PENDINGCANCEL"},
      {order_status_from_tws, "submitted", "SUBMITTED"},  // exact, case-sensitive table
      {order_status_from_tws, "gel\xC3\xB6scht", "GEL\xC3\x96SCHT"},
      {time_in_force_from_tws, "GTC", "GTC"},
      {time_in_force_from_tws, "IOC", "IOC"},
      {time_in_force_from_tws, "GTD", "GTD"},
      {time_in_force_from_tws, "FOK", "FOK"},
      {time_in_force_from_tws, "OPG", "DAY"},
      {time_in_force_from_tws, "DAY", "DAY"},
      {side_from_tws, "BUY", "BUY"},
      {side_from_tws, "SELL", "SELL"},
      {side_from_tws, "SSHORT", "SELL"},
      {side_from_tws, "SLONG", "SELL"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.map(c.tws), c.domain) << c.tws;
  }
}

// The two directions are not inverses. GTD is kept when it comes from TWS but is sent as DAY, and
// matching is exact, so "gtc" becomes DAY too.
TEST(IbkrOrderMappingTest, VocabularyTablesTowardsTws) {
  const struct {
    std::string (*map)(std::string_view);
    const char* domain;
    const char* tws;
  } cases[] = {
      {side_to_tws, "BUY", "BUY"},
      {side_to_tws, "SELL", "SELL"},
      {side_to_tws, "sell", "SELL"},
      {side_to_tws, "buy", "SELL"},  // only the exact "BUY" buys
      {side_to_tws, "", "SELL"},
      {time_in_force_to_tws, "GTC", "GTC"},
      {time_in_force_to_tws, "IOC", "IOC"},
      {time_in_force_to_tws, "DAY", "DAY"},
      {time_in_force_to_tws, "FOK", "FOK"},
      {time_in_force_to_tws, "GTD", "DAY"},
      {time_in_force_to_tws, "gtc", "DAY"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.map(c.domain), c.tws) << c.domain;
  }
  // Order types need a table of their own because the result is optional: a type without a TWS
  // counterpart yields no value instead of a default, and "market" in lower case counts as such a
  // type.
  const struct {
    const char* domain;
    std::optional<std::string> tws;
  } types[] = {
      {"MARKET", "MKT"},         {"LIMIT", "LMT"},   {"STOP", "STP"},
      {"STOP_LIMIT", "STP LMT"}, {"TRAIL", "TRAIL"}, {"TRAILING_STOP", std::nullopt},
      {"market", std::nullopt},
  };
  for (const auto& c : types) {
    EXPECT_EQ(order_type_to_tws(c.domain), c.tws) << c.domain;
  }
}

// The space in "BRK B" shows that the symbol is passed on as given. The contract id stays 0 and
// the primary exchange empty, so symbol, type, exchange and currency are all that describe the
// stock.
TEST(IbkrOrderMappingTest, StockContractIsTheSymbolOnSmartInDollars) {
  const tws::Contract contract = stock_contract("BRK B");
  EXPECT_EQ(contract.symbol, "BRK B");
  EXPECT_EQ(contract.secType, "STK");
  EXPECT_EQ(contract.exchange, "SMART");
  EXPECT_EQ(contract.currency, "USD");
  EXPECT_EQ(contract.conId, 0);
  EXPECT_TRUE(contract.primaryExch.empty());
}

// Codes are matched exactly, so "stk" is unknown. An unknown code is kept inside Other("...") with
// quotes, backslashes and newlines escaped: the five characters A, quote, B, backslash, C followed
// by a newline become A\"B\\C\n between the quotes.
TEST(IbkrContractMappingTest, SecurityTypeNames) {
  const struct {
    const char* code;
    const char* name;
  } cases[] = {
      {"STK", "Stock"},
      {"OPT", "Option"},
      {"FUT", "Future"},
      {"IND", "Index"},
      {"FOP", "FuturesOption"},
      {"CASH", "ForexPair"},
      {"BAG", "Spread"},
      {"WAR", "Warrant"},
      {"BOND", "Bond"},
      {"CMDTY", "Commodity"},
      {"NEWS", "News"},
      {"FUND", "MutualFund"},
      {"CRYPTO", "Crypto"},
      {"CFD", "CFD"},
      {"IOPT", "Other(\"IOPT\")"},
      {"stk", "Other(\"stk\")"},
      {"", "Other(\"\")"},
      {"A\"B\\C\n", "Other(\"A\\\"B\\\\C\\n\")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(security_type_name(c.code), c.name) << c.code;
  }
}

TEST(IbkrContractMappingTest, SymbolMatchKeepsDescriptionOnlyWhenThereIsOne) {
  tws::ContractDescription described;
  described.contract.conId = 265598;
  described.contract.symbol = "AAPL";
  described.contract.secType = "STK";
  described.contract.description = "APPLE INC";
  SymbolMatch expected;
  expected.id = "265598";
  expected.name = "AAPL";
  expected.description = "APPLE INC";
  expected.type = "Stock";
  EXPECT_EQ(symbol_match_from(described), expected);

  // An empty description must become an absent one, not an empty string; the other fields stay as
  // they were.
  described.contract.description.clear();
  expected.description.reset();
  EXPECT_EQ(symbol_match_from(described), expected);
}

TEST(IbkrContractMappingTest, InstrumentFromContractDetails) {
  const struct {
    const char* name;
    // An empty description gives way to the contract's long name, which is the same in each case.
    std::string description;
    // Just a positive tick is kept as the price increment; 0 and -1 both leave it absent.
    double min_tick;
    // The multiplier arrives as text. "100" and "0.1" are parsed, while an empty string and "abc"
    // leave it absent without failing the conversion.
    std::string multiplier;
    // The entries are joined with "; " in their order, and an empty list leaves the hours absent.
    std::vector<std::string> trading_hours;
    std::optional<std::string> expected_description;
    std::optional<double> expected_increment;
    std::optional<double> expected_multiplier;
    std::optional<std::string> expected_hours;
  } cases[] = {
      {"long name stands in for a missing description",
       "",
       0.01,
       "",
       {},
       "APPLE INC LONG",
       0.01,
       std::nullopt,
       std::nullopt},
      {"own description wins",
       "APPLE",
       0.0,
       "100",
       {"20250425:0930-20250425:1600"},
       "APPLE",
       std::nullopt,
       100.0,
       "20250425:0930-20250425:1600"},
      {"two days joined",
       "",
       -1,
       "abc",
       {"20250425:0400-20250425:2000", "20250426:CLOSED"},
       "APPLE INC LONG",
       std::nullopt,
       std::nullopt,
       "20250425:0400-20250425:2000; 20250426:CLOSED"},
      {"fractional multiplier", "", 0.005, "0.1", {}, "APPLE INC LONG", 0.005, 0.1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tws::ContractDetails details;
    details.contract.conId = 265598;
    details.contract.symbol = "AAPL";
    details.contract.secType = "STK";
    details.contract.currency = "USD";
    details.contract.description = c.description;
    details.contract.multiplier = c.multiplier;
    details.longName = "APPLE INC LONG";
    details.minTick = c.min_tick;
    details.tradingHours = c.trading_hours;
    Instrument expected;
    expected.id = "265598";
    expected.symbol = "AAPL";
    expected.description = c.expected_description;
    expected.type = "Stock";
    expected.currency = "USD";
    expected.priceIncrement = c.expected_increment;
    expected.multiplier = c.expected_multiplier;
    expected.tradingHours = c.expected_hours;
    // Comparing the whole value also catches a field that was filled in although the case does not
    // expect it.
    EXPECT_EQ(instrument_from(details), expected);
  }
}

// A fresh copy for each caller, so a test may change fields without affecting the others. The
// status is PreSubmitted, which maps to PENDING, so a test can tell whether a result came from
// here or from a status record.
tws::OpenOrder limit_order() {
  tws::OpenOrder open;
  open.orderId = 42;
  open.contract.symbol = "AAPL";
  open.order.action = "BUY";
  open.order.orderType = "LMT";
  open.order.tif = "GTC";
  open.order.totalQuantity = 100;
  open.order.lmtPrice = 150.25;
  open.order.account = "DU123";
  open.orderState.status = "PreSubmitted";
  return open;
}

// An error TWS sends while the order keeps working must not read as a
// rejection: the user would be told nothing is working and might send again.
TEST(IbkrOrderNoticesTest, OnlyRefusingCodesMarkAnOrderRejected) {
  // Being an error and refusing the order are separate answers: 10349 and 463 are errors that do
  // not refuse, whereas each refusing code here is an error as well. 10147 and 10148 are neither,
  // since they answer a cancel request and not a placement.
  const struct {
    int code;
    bool error;
    bool refuses;
  } cases[] = {
      {201, true, true},     {200, true, true},   {110, true, true},   {103, true, true},
      {10349, true, false},  {463, true, false},  {399, false, false}, {404, false, false},
      {2109, false, false},  {202, false, false}, {161, false, false}, {10147, false, false},
      {10148, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(is_order_error(c.code), c.error);
    EXPECT_EQ(refuses_the_order(c.code), c.refuses);
  }
}

TEST(IbkrOrderMappingTest, BuildsFromOpenOrderAlone) {
  // Null means that no status record has arrived. The status then comes from the open order, and
  // the filled and remaining quantities stay absent.
  const Order order = build_order(limit_order(), nullptr);
  Order expected;
  expected.account = "DU123";
  expected.orderId = "42";
  // The chain id repeats the order id, and the time in force fills both tif and timeInForce.
  expected.orderChainId = "42";
  expected.type = "LIMIT";
  expected.instrument = "AAPL";
  expected.status = "PENDING";
  expected.side = "BUY";
  expected.tif = "GTC";
  expected.timeInForce = "GTC";
  expected.quantity = 100;
  expected.limitPrice = 150.25;
  EXPECT_EQ(order, expected);
}

TEST(IbkrOrderMappingTest, StatusRecordWinsAndZeroAveragePriceStaysAbsent) {
  tws::OrderStatus status;
  status.orderId = 42;
  status.status = "Submitted";
  status.filled = 0;
  status.remaining = 100;
  // Before the first fill TWS reports an average price of 0. That is no price and must stay
  // absent, while the filled quantity of 0 is a real figure and is kept.
  status.avgFillPrice = 0;
  Order order = build_order(limit_order(), &status);
  EXPECT_EQ(order.status, "WORKING");
  EXPECT_EQ(order.filledQuantity, 0.0);
  EXPECT_EQ(order.remainingQuantity, 100.0);
  EXPECT_FALSE(order.averagePrice.has_value());
  EXPECT_FALSE(order.legs.has_value());

  // The open order still says PreSubmitted, so FILLED can only come from the record. The average
  // price is now above zero and appears.
  status.status = "Filled";
  status.filled = 100;
  status.remaining = 0;
  status.avgFillPrice = 150.1;
  order = build_order(limit_order(), &status);
  EXPECT_EQ(order.status, "FILLED");
  EXPECT_EQ(order.averagePrice, 150.1);
}

TEST(IbkrOrderMappingTest, MarketOrderHasNoLimitPrice) {
  tws::OpenOrder open = limit_order();
  open.order.orderType = "MKT";
  // The limit price is optional in the TWS order too; once it is reset, the domain order must have
  // none either.
  open.order.lmtPrice.reset();
  open.order.action = "SSHORT";
  const Order order = build_order(open, nullptr);
  EXPECT_EQ(order.type, "MARKET");
  EXPECT_EQ(order.side, "SELL");
  EXPECT_FALSE(order.limitPrice.has_value());
}

}  // namespace
}  // namespace quorvane::ibkr
