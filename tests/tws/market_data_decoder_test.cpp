/*
 * Decodes hand-built market data, listing and completed-order messages and compares the records
 * member by member. Tests that should succeed go through decode_as and repeat for each version in
 * kVersions; tests that should fail call decode_message and look at the result. Ticks and end
 * markers have one layout for all these versions, while completed_order builds a different one
 * depending on the version, so a message read at the wrong version must be refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode_as.hpp"
#include "test_messages.hpp"
#include "tws/decoder.hpp"
#include "tws/wire.hpp"

namespace tws {
namespace {

using testing::decode_as;
using testing::kMaxDouble;
using testing::kMaxInt;
using testing::message;

// For completed orders 176 has faProfile and no fields at the end, while 187 and 193 share the
// layout with both later fields.
constexpr int kVersions[] = {176, 187, 193};

TEST(MarketDataDecoder, TicksReadAlikeAtEveryVersion) {
  for (const int version : kVersions) {
    SCOPED_TRACE(version);
    const auto bid =
        decode_as<TickPrice>(message({"1", "3", "7", "1", "172.25", "300", "5"}), version);
    EXPECT_EQ(bid.tickerId, 7);
    EXPECT_EQ(bid.tickType, tick::kBid);
    EXPECT_EQ(bid.price, 172.25);
    EXPECT_EQ(bid.size, 300.0);
    // The last field is a bit mask. 5 is binary 101, so the first and third attributes are set and
    // pastLimit, the second, is not.
    EXPECT_TRUE(bid.attributes.canAutoExecute);
    EXPECT_FALSE(bid.attributes.pastLimit);
    EXPECT_TRUE(bid.attributes.preOpen);

    // No price now, size unset, no attributes.
    const auto none = decode_as<TickPrice>(message({"1", "3", "7", "68", "-1", "", "0"}), version);
    EXPECT_EQ(none.tickType, tick::kDelayedLast);
    // -1 is passed on as the price and not turned into nullopt. The empty size is, which keeps it
    // apart from a size of 0.
    EXPECT_EQ(none.price, -1.0);
    EXPECT_EQ(none.size, std::nullopt);
    EXPECT_FALSE(none.attributes.canAutoExecute);

    const auto volume = decode_as<TickSize>(message({"2", "6", "7", "8", "1,234,567"}), version);
    EXPECT_EQ(volume.tickType, tick::kVolume);
    // The commas between thousands have to be dropped: reading only up to the first one would give
    // 1.
    EXPECT_EQ(volume.size, 1234567.0);
    EXPECT_EQ(decode_as<TickSize>(message({"2", "6", "7", "0", "0.5"}), version).size, 0.5);

    const auto time = decode_as<TickString>(message({"46", "6", "7", "45", "1745594581"}), version);
    EXPECT_EQ(time.tickType, tick::kLastTimestamp);
    // Stays text, although it looks like a number.
    EXPECT_EQ(time.value, "1745594581");

    const auto halted = decode_as<TickGeneric>(message({"45", "6", "7", "49", "1"}), version);
    EXPECT_EQ(halted.tickType, tick::kHalted);
    EXPECT_EQ(halted.value, 1.0);

    // Message 81 has no version field, unlike the ticks above, so 7 is already the ticker id.
    const auto params =
        decode_as<TickReqParams>(message({"81", "7", "0.01", "9c0001", "3"}), version);
    EXPECT_EQ(params.tickerId, 7);
    EXPECT_EQ(params.minTick, 0.01);
    EXPECT_EQ(params.bboExchange, "9c0001");
    EXPECT_EQ(params.snapshotPermissions, 3);

    const auto type = decode_as<MarketDataType>(message({"58", "1", "7", "3"}), version);
    EXPECT_EQ(type.reqId, 7);
    EXPECT_EQ(type.marketDataType, static_cast<int>(MarketDataKind::Delayed));
    EXPECT_EQ(decode_as<TickSnapshotEnd>(message({"57", "1", "7"}), version).reqId, 7);
  }
}

TEST(MarketDataDecoder, ListingEndsAndSinglePositionPnL) {
  for (const int version : kVersions) {
    SCOPED_TRACE(version);
    EXPECT_EQ(decode_as<ExecutionDetailsEnd>(message({"55", "1", "9003"}), version).reqId, 9003);
    // The result is not needed. Message 102 has nothing after its id, and decode_as itself fails
    // the test if another kind comes out.
    decode_as<CompletedOrdersEnd>(message({"102"}), version);
    const auto pnl = decode_as<PnLSingle>(
        message({"95", "9004", "100", "12.5", kMaxDouble, "0", "17250"}), version);
    EXPECT_EQ(pnl.reqId, 9004);
    EXPECT_EQ(pnl.pos, 100.0);
    EXPECT_EQ(pnl.dailyPnL, 12.5);
    EXPECT_EQ(pnl.unrealizedPnL, std::nullopt);
    // A real 0 stays 0.0, while kMaxDouble in the field before it becomes nullopt.
    EXPECT_EQ(pnl.realizedPnL, 0.0);
    EXPECT_EQ(pnl.value, 17250.0);
  }
}

TEST(MarketDataDecoder, MalformedTicksAreProtocolErrors) {
  struct Case {
    FieldWriter payload;
    std::string says;
  };
  // The first and last messages are one field short, the second has text where a number belongs,
  // and the third has a field too many. The error has to name the message or the fault, which is
  // what the second member looks for.
  const Case cases[] = {
      {message({"1", "3", "7", "1", "172.25", "300"}), "tick price"},
      {message({"2", "6", "7", "0", "lots"}), "tick size"},
      {message({"58", "1", "7", "3", "extra"}), "fields left over"},
      {message({"81", "7", "0.01", "9c0001"}), "tick request parameters"},
  };
  for (const Case& c : cases) {
    Result<IncomingMessage> decoded = decode_message(c.payload.payload(), 193);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, ErrorKind::Protocol);
    EXPECT_NE(decoded.error().message.find(c.says), std::string::npos) << decoded.error().message;
  }
}

// A filled limit order as TWS lists it among the completed orders at
// `version`: faProfile below 177, customer account from 183 and the
// professional-customer flag from 184.
FieldWriter completed_order(int version) {
  // The contract follows the message id at once; unlike an open order, there is no order id in
  // between.
  FieldWriter w =
      message({"101",      "265598", "AAPL", "STK",   "",    "0",  "",      "",
               "SMART",    "USD",    "AAPL", "NMS",   "BUY", "10", "LMT",   "165.25",
               kMaxDouble, "DAY",    "",     "DU111", "",    "0",  "ref-7", "1857253401",
               "0",        "0",      "0",    "",      "",    "",   ""});
  // Even an empty faProfile takes up a place, so at 176 all fields after it stand one further
  // back.
  if (version < 177) {
    w.add("");  // faProfile
  }
  // A count of "0" means that no entries follow, as for combo legs, smart routing and conditions.
  // The delta-neutral type must not be empty here, because its own four fields come right after
  // it.
  testing::add_fields(
      w,
      {"", "", "", kMaxDouble, "", "0", "", "-1",
       // box, peg-to-stock, display size, sweep, all-or-none, min qty, OCA type, trigger
       kMaxDouble, kMaxDouble, kMaxDouble, kMaxDouble, kMaxDouble, kMaxInt, "0", "0", kMaxInt, "3",
       "0",
       // volatility with a delta-neutral order type and its four fields, trailing
       kMaxDouble, kMaxInt, "LMT", "1.5", "0", "0", "0", "", "0", kMaxInt, kMaxDouble, kMaxDouble,
       // combo legs, smart routing, scale, hedge, clearing, not held, delta-neutral contract
       "", "0", "0", "0", kMaxInt, kMaxInt, kMaxDouble, "", "", "IB", "0", "0",
       // algo, solicited, status, randomize
       "", "0", "Filled", "0", "0",
       // conditions, stop price and offset, cash quantity, hedge and OMS flags
       "0", kMaxDouble, kMaxDouble, kMaxDouble, "0", "0",
       // the order's end of life
       "", "10", "0", "0", "Not an insider or substantial shareholder", "0", "0", "0",
       "20250425 10:15:02 America/New_York", "Filled Size: 10",
       // PEG best and mid
       kMaxInt, kMaxInt, kMaxDouble, kMaxDouble, kMaxDouble});
  // 100 fields are common to all versions. 176 has 101 with faProfile, 183 also has 101 with this
  // one, and 187 and 193 have 102.
  if (version >= 183) {
    w.add("C-1");
  }
  if (version >= 184) {
    w.add("1");
  }
  return w;
}

TEST(MarketDataDecoder, CompletedOrderAtEachVersionsLayout) {
  for (const int version : kVersions) {
    SCOPED_TRACE(version);
    const auto done = decode_as<CompletedOrder>(completed_order(version), version);
    EXPECT_EQ(done.contract.conId, 265598);
    EXPECT_EQ(done.contract.symbol, "AAPL");
    EXPECT_EQ(done.contract.tradingClass, "NMS");
    EXPECT_EQ(done.order.action, "BUY");
    EXPECT_EQ(done.order.totalQuantity, 10.0);
    EXPECT_EQ(done.order.orderType, "LMT");
    EXPECT_EQ(done.order.lmtPrice, 165.25);
    EXPECT_EQ(done.order.auxPrice, std::nullopt);
    EXPECT_EQ(done.order.account, "DU111");
    EXPECT_EQ(done.order.orderRef, "ref-7");
    EXPECT_EQ(done.order.permId, 1857253401);
    EXPECT_EQ(done.order.ocaType, 3);
    EXPECT_EQ(done.order.deltaNeutralOrderType, "LMT");
    // Read from the first of the four fields behind the delta-neutral type, so it shows that the
    // section was entered.
    EXPECT_EQ(done.order.deltaNeutralAuxPrice, 1.5);
    EXPECT_EQ(done.order.clearingIntent, "IB");
    EXPECT_EQ(done.orderState.status, "Filled");
    EXPECT_EQ(done.filledQuantity, 10.0);
    EXPECT_EQ(done.shareholder, "Not an insider or substantial shareholder");
    EXPECT_EQ(done.completedTime, "20250425 10:15:02 America/New_York");
    EXPECT_EQ(done.completedStatus, "Filled Size: 10");
    EXPECT_EQ(done.order.minTradeQty, std::nullopt);
    // At 176 neither field is sent, so both members must keep their defaults.
    EXPECT_EQ(done.order.customerAccount, version >= 183 ? "C-1" : "");
    EXPECT_EQ(done.order.professionalCustomer, version >= 184);
  }
}

TEST(MarketDataDecoder, CompletedOrderOfAnotherVersionDoesNotFit) {
  // 176 has faProfile where 187 has nothing, and 187 two fields at the end
  // that 176 lacks: read at the other's version, neither comes out whole.
  EXPECT_FALSE(decode_message(completed_order(176).payload(), 187));
  // Here the count is one too high and faProfile is expected where the message has none, so the
  // fields after it are read one place off.
  EXPECT_FALSE(decode_message(completed_order(187).payload(), 176));
  // The layouts agree up to the customer account; only the professional-customer flag at the end
  // is left over.
  EXPECT_FALSE(decode_message(completed_order(193).payload(), 183));
}

}  // namespace
}  // namespace tws
