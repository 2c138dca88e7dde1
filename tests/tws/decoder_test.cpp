/*
 * Builds gateway messages field by field and checks what decode_message makes of them at given
 * server versions. Two builders, for executions and for open orders, add or leave out fields by
 * version, so the layout rules stand both here and in the decoder and must agree. decode_as
 * unwraps a result that has to be one kind of message, while tests of failures call the decoders
 * directly to see the error. Fields have no names on the wire, only positions, so one too many or
 * too few must end in an error.
 */
#include "tws/decoder.hpp"

#include <gtest/gtest.h>

#include <string>

#include "decode_as.hpp"
#include "test_messages.hpp"
#include "tws/wire.hpp"

namespace tws {
namespace {

using testing::add_fields;
using testing::decode_as;
using testing::kMaxDouble;
using testing::kMaxInt;
using testing::message;

TEST(Decoder, Position) {
  const Position p = decode_as<Position>(testing::position_message("DU111", "-100", "12.5"), 193);
  EXPECT_EQ(p.account, "DU111");
  EXPECT_EQ(p.contract.conId, 265598);
  EXPECT_EQ(p.contract.symbol, "AAPL");
  EXPECT_EQ(p.contract.exchange, "NASDAQ");
  EXPECT_EQ(p.contract.tradingClass, "NMS");
  EXPECT_EQ(p.position, -100.0);
  EXPECT_EQ(p.avgCost, 12.5);
}

TEST(Decoder, SmallMessages) {
  const auto summary = decode_as<AccountSummaryItem>(
      message({"63", "1", "7", "DU1", "NetLiquidation", "1000.5", "USD"}), 176);
  EXPECT_EQ(summary.reqId, 7);
  EXPECT_EQ(summary.account, "DU1");
  EXPECT_EQ(summary.tag, "NetLiquidation");
  EXPECT_EQ(summary.value, "1000.5");
  EXPECT_EQ(summary.currency, "USD");

  EXPECT_EQ(decode_as<AccountSummaryEnd>(message({"64", "1", "7"}), 176).reqId, 7);

  // Message 94 has no version field, so the 9 is already the request id. kMaxDouble marks an
  // amount as unset and must come out as nullopt, apart from a real 0.
  const auto pnl = decode_as<PnL>(message({"94", "9", "-12.25", kMaxDouble, "3"}), 193);
  EXPECT_EQ(pnl.reqId, 9);
  EXPECT_EQ(pnl.dailyPnL, -12.25);
  EXPECT_EQ(pnl.unrealizedPnL, std::nullopt);
  EXPECT_EQ(pnl.realizedPnL, 3.0);

  // The list ends in a comma, which must not give a third, empty account.
  const auto accounts = decode_as<ManagedAccounts>(message({"15", "1", "DU1,U2,"}), 193);
  EXPECT_EQ(accounts.accounts, (std::vector<std::string>{"DU1", "U2"}));

  EXPECT_EQ(decode_as<NextValidId>(message({"9", "1", "41"}), 193).orderId, 41);

  // The zeros hold the places of fields that are not checked. Without one of them, permId or
  // clientId would be read from a neighbour.
  const auto status =
      decode_as<OrderStatus>(message({"3", "12", "Submitted", "30", "70", "0", "99887766", "0", "0",
                                      "2001", "", kMaxDouble}),
                             187);
  EXPECT_EQ(status.orderId, 12);
  EXPECT_EQ(status.status, "Submitted");
  EXPECT_EQ(status.filled, 30.0);
  EXPECT_EQ(status.remaining, 70.0);
  EXPECT_EQ(status.permId, 99887766);
  EXPECT_EQ(status.clientId, 2001);
  EXPECT_EQ(status.mktCapPrice, std::nullopt);

  const auto commission = decode_as<CommissionReport>(
      message({"59", "1", "0001.01", "1.25", "USD", kMaxDouble, kMaxDouble, "0"}), 193);
  EXPECT_EQ(commission.execId, "0001.01");
  EXPECT_EQ(commission.commission, 1.25);
  EXPECT_EQ(commission.currency, "USD");
  EXPECT_EQ(commission.realizedPNL, std::nullopt);
}

TEST(Decoder, ErrorMessageDecodesEscapesAndKeepsCode) {
  const auto notice =
      decode_as<Notice>(message({"4", "2", "12", "201", "Order rejected: caf\\u00e9 \\ud83d\\ude00",
                                 "{\"reason\":\"x\"}"}),
                        193);
  EXPECT_EQ(notice.id, 12);
  EXPECT_EQ(notice.code, 201);
  EXPECT_EQ(notice.message, "Order rejected: caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(notice.advancedOrderRejectJson, "{\"reason\":\"x\"}");
}

// Lays out 31 fields below version 178 and 32 from there on. kMaxDouble stands in the place of
// evMultiplier.
FieldWriter execution_message(int server_version) {
  FieldWriter w = message({"11",       "-1",       "12",      "265598",
                           "AAPL",     "STK",      "",        "0",
                           "",         "",         "ISLAND",  "USD",
                           "AAPL",     "NMS",      "0001.01", "20250425 15:23:54",
                           "DU111",    "ISLAND",   "BOT",     "100",
                           "150.25",   "99887766", "2001",    "0",
                           "100",      "150.25",   "ref",     "",
                           kMaxDouble, "",         "1"});
  if (server_version >= 178) {
    w.add("1");  // pendingPriceRevision
  }
  return w;
}

TEST(Decoder, ExecutionFollowsServerVersion) {
  // 176 lies before the added field, 178 is the first version with it, and 193 shows that it
  // stays. At 176 pendingPriceRevision must come out false.
  for (int version : {176, 178, 193}) {
    const auto details = decode_as<ExecutionDetails>(execution_message(version), version);
    EXPECT_EQ(details.reqId, -1);
    EXPECT_EQ(details.execution.orderId, 12);
    EXPECT_EQ(details.execution.execId, "0001.01");
    EXPECT_EQ(details.execution.side, "BOT");
    EXPECT_EQ(details.execution.shares, 100.0);
    EXPECT_EQ(details.execution.evMultiplier, std::nullopt);
    EXPECT_EQ(details.execution.lastLiquidity, 1);
    EXPECT_EQ(details.execution.pendingPriceRevision, version >= 178);
  }
  // A message laid out for 178 read as 176 has a field left over.
  const auto mismatch = decode_message(execution_message(178).payload(), 176);
  // An assertion, because error() below may only be called on a result without a value.
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().kind, ErrorKind::Protocol);
  EXPECT_NE(mismatch.error().message.find("execution"), std::string::npos);
}

// An open order as a gateway of `version` lays it out: a limit order with the
// delta-neutral section a real gateway sends, a combo leg, an algo with
// parameters and a price condition, so that every count-driven part is read.
FieldWriter open_order_message(int version) {
  FieldWriter w = message({"5", "42"});
  // contract
  add_fields(w, {"265598", "AAPL", "STK", "", "0", "", "", "SMART", "USD", "AAPL", "NMS"});
  // action .. goodAfterTime
  add_fields(w, {"BUY", "100", "LMT", "150.5", kMaxDouble, "GTC", "oca1", "DU111", "O", "0",
                 "my-ref", "2001", "99887766", "1", "0", "0", ""});
  // sharesAllocation and FA fields; faProfile only before 177
  add_fields(w, {"", "grp", "EqualQuantity", ""});
  // This field sits in the middle, so it moves every later field by one place. Read with the wrong
  // version limit, "profile-x" would land in modelCode.
  if (version < 177) {
    w.add("profile-x");
  }
  // modelCode .. auctionStrategy
  add_fields(w, {"model-1", "20251231 23:59:59", "", kMaxDouble, "", "0", "", "-1", "0"});
  // box and peg-to-stock prices, displaySize .. triggerMethod
  add_fields(w, {kMaxDouble, kMaxDouble, kMaxDouble, kMaxDouble, kMaxDouble, kMaxInt, "0", "0", "0",
                 kMaxInt, "3", "0", "0", kMaxDouble, "0", "0"});
  // volatility with the delta-neutral "None" section
  add_fields(w, {kMaxDouble, "0", "None", kMaxDouble, "0", "", "", "", "", "0", "0", "", "0", "0"});
  // trailing, basis points, one combo leg, one order leg price, no smart routing params
  add_fields(w, {kMaxDouble, kMaxDouble, kMaxDouble, kMaxInt, "leg-desc", "1", "8314", "1", "BUY",
                 "SMART", "0", "0", "", "-1", "1", "1.25", "0"});
  // scale without increment, hedge, optOut, clearing, notHeld, no delta-neutral contract
  add_fields(w, {kMaxInt, kMaxInt, kMaxDouble, "", "0", "", "IB", "0", "0"});
  // algo with two params, solicited, whatIf, order state
  add_fields(w, {"Adaptive", "2",        "adaptivePriority",
                 "Normal",   "x",        "y",
                 "0",        "0",        "PreSubmitted",
                 "",         "",         "",
                 "",         "",         "",
                 "",         "",         "",
                 kMaxDouble, kMaxDouble, kMaxDouble,
                 "",         "warn",     "0",
                 "0"});
  // one price condition, then its two flags
  add_fields(w, {"1", "1", "a", "1", "151.5", "265598", "SMART", "2", "1", "0"});
  // adjusted order fields
  add_fields(w, {"", kMaxDouble, kMaxDouble, kMaxDouble, kMaxDouble, kMaxDouble, kMaxDouble, "0"});
  // soft-dollar tier .. PEG best/mid offsets
  add_fields(w, {"", "", "", kMaxDouble, "0", "0", "0", "1", kMaxInt, kMaxInt, "1", kMaxInt,
                 kMaxInt, kMaxDouble, kMaxDouble, kMaxDouble});
  // From here on newer versions append at the end, so these blocks must stay in rising order. A
  // message for 185 or 187 gets the first three, one for 193 all five.
  if (version >= 183) {
    w.add("cust-7");
  }
  if (version >= 184) {
    w.add("1");
  }
  if (version >= 185) {
    w.add("0.42");
  }
  if (version >= 189) {
    w.add("1");
  }
  if (version >= 193) {
    add_fields(w, {"op-1", "1"});
  }
  return w;
}

// Each field ends in a NUL, the last one and empty ones too, so counting NULs counts fields.
std::size_t field_count(const FieldWriter& w) {
  return static_cast<std::size_t>(std::count(w.payload().begin(), w.payload().end(), '\0'));
}

TEST(OpenOrderDecoder, DecodesEveryFieldForEachAcceptedVersion) {
  // The layout changes at 177, 183, 184, 185, 189 and 193. 187 must read like 185, and 192 like
  // 189.
  for (int version : {176, 177, 183, 184, 185, 187, 189, 192, 193}) {
    SCOPED_TRACE(version);
    const OpenOrder o = decode_as<OpenOrder>(open_order_message(version), version);
    EXPECT_EQ(o.orderId, 42);
    EXPECT_EQ(o.order.orderId, 42);
    EXPECT_EQ(o.contract.symbol, "AAPL");
    EXPECT_EQ(o.contract.tradingClass, "NMS");
    EXPECT_EQ(o.order.action, "BUY");
    EXPECT_EQ(o.order.totalQuantity, 100.0);
    EXPECT_EQ(o.order.orderType, "LMT");
    EXPECT_EQ(o.order.lmtPrice, 150.5);
    EXPECT_EQ(o.order.auxPrice, std::nullopt);
    EXPECT_EQ(o.order.tif, "GTC");
    EXPECT_EQ(o.order.account, "DU111");
    EXPECT_EQ(o.order.orderRef, "my-ref");
    EXPECT_EQ(o.order.clientId, 2001);
    EXPECT_EQ(o.order.permId, 99887766);
    EXPECT_TRUE(o.order.outsideRth);
    EXPECT_EQ(o.order.faMethod, "EqualQuantity");
    EXPECT_EQ(o.order.faProfile, version < 177 ? "profile-x" : "");
    EXPECT_EQ(o.order.modelCode, "model-1");
    EXPECT_EQ(o.order.goodTillDate, "20251231 23:59:59");
    EXPECT_EQ(o.order.exemptCode, -1);
    EXPECT_EQ(o.order.displaySize, std::nullopt);
    EXPECT_EQ(o.order.ocaType, 3);
    EXPECT_EQ(o.order.deltaNeutralOrderType, "None");
    EXPECT_EQ(o.contract.comboLegsDescrip, "leg-desc");
    // Asserted rather than expected, because the next lines index the vector and would read past
    // its end if it were empty.
    ASSERT_EQ(o.contract.comboLegs.size(), 1u);
    EXPECT_EQ(o.contract.comboLegs[0].conId, 8314);
    EXPECT_EQ(o.contract.comboLegs[0].exchange, "SMART");
    ASSERT_EQ(o.order.orderComboLegPrices.size(), 1u);
    EXPECT_EQ(o.order.orderComboLegPrices[0], 1.25);
    EXPECT_EQ(o.order.clearingIntent, "IB");
    EXPECT_FALSE(o.contract.deltaNeutralContract);
    EXPECT_EQ(o.order.algoStrategy, "Adaptive");
    ASSERT_EQ(o.order.algoParams.size(), 2u);
    EXPECT_EQ(o.order.algoParams[1].value, "y");
    EXPECT_EQ(o.orderState.status, "PreSubmitted");
    EXPECT_EQ(o.orderState.commission, std::nullopt);
    EXPECT_EQ(o.orderState.warningText, "warn");
    ASSERT_EQ(o.order.conditions.size(), 1u);
    EXPECT_EQ(o.order.conditions[0].value, "151.5");
    EXPECT_EQ(o.order.conditions[0].conId, 265598);
    EXPECT_EQ(o.order.conditions[0].triggerMethod, 2);
    EXPECT_TRUE(o.order.conditionsIgnoreRth);
    EXPECT_FALSE(o.order.conditionsCancelOrder);
    EXPECT_EQ(o.order.usePriceMgmtAlgo, true);
    EXPECT_EQ(o.order.duration, std::nullopt);
    EXPECT_TRUE(o.order.autoCancelParent);
    EXPECT_EQ(o.order.midOffsetAtHalf, std::nullopt);
    // A version without the field must leave the member at its default. At 184, customerAccount is
    // "cust-7" and professionalCustomer is true, but bondAccruedInterest stays empty.
    EXPECT_EQ(o.order.customerAccount, version >= 183 ? "cust-7" : "");
    EXPECT_EQ(o.order.professionalCustomer, version >= 184);
    EXPECT_EQ(o.order.bondAccruedInterest, version >= 185 ? "0.42" : "");
    EXPECT_EQ(o.order.includeOvernight, version >= 189);
    EXPECT_EQ(o.order.extOperator, version >= 193 ? "op-1" : "");
    EXPECT_EQ(o.order.manualOrderIndicator, version >= 193 ? std::optional<int>(1) : std::nullopt);
  }
}

TEST(OpenOrderDecoder, MinimalFormHas133FieldsAt193) {
  // Beyond the minimal form this message has the delta-neutral section (8),
  // one combo leg (8), one leg price (1), the algo parameter count and two
  // pairs (5), and one price condition (7) with its two flags.
  const std::size_t extras = 8 + 8 + 1 + 5 + 7 + 2;
  // The extras come to 31, which makes 164 fields: 158 that are sent at every version and six from
  // the blocks for 183 to 193. A field lost from the builder shows up here even if the decoder
  // misses the same one.
  EXPECT_EQ(field_count(open_order_message(193)), 133u + extras);
}

TEST(OpenOrderDecoder, RefusesMessageOfAnotherVersion) {
  struct Case {
    int built_for;
    int read_as;
  };
  // 193 read as 187 leaves three fields over, and 187 read as 193 runs three short. 176 read as
  // 177 has an extra field in the middle, which shifts the rest, and 185 read as 184 has one at
  // the end.
  for (const Case c : {Case{193, 187}, Case{187, 193}, Case{176, 177}, Case{185, 184}}) {
    const auto decoded = decode_message(open_order_message(c.built_for).payload(), c.read_as);
    EXPECT_FALSE(decoded) << c.built_for << " read as " << c.read_as;
  }
}

TEST(OpenOrderDecoder, EveryTruncationIsAnErrorNotACrash) {
  const std::string payload = open_order_message(193).payload();
  // The cuts run from the empty payload to one byte short of the whole. That last cut removes only
  // the final NUL, so a field without its terminator must be refused even when its text is
  // complete.
  for (std::size_t cut = 0; cut < payload.size(); ++cut) {
    const auto decoded = decode_message(std::string_view(payload).substr(0, cut), 193);
    EXPECT_FALSE(decoded) << "cut at byte " << cut;
  }
}

TEST(OpenOrderDecoder, ReadsIntoAListingItemAsDecodeMessageDoes) {
  const std::string payload = open_order_message(193).payload();
  ASSERT_TRUE(is_open_order(payload));
  // Starts with another alternative, so the decoder has to switch the item to OpenOrder; std::get
  // would throw otherwise.
  OpenOrdersItem item = OrderStatus{};
  ASSERT_TRUE(decode_open_order(payload, 193, item));
  const OpenOrder expected = decode_as<OpenOrder>(open_order_message(193), 193);
  const OpenOrder& read = std::get<OpenOrder>(item);
  EXPECT_EQ(read.orderId, expected.orderId);
  EXPECT_EQ(read.contract.symbol, expected.contract.symbol);
  EXPECT_EQ(read.contract.comboLegs.size(), expected.contract.comboLegs.size());
  EXPECT_EQ(read.order.conditions.size(), expected.order.conditions.size());
  EXPECT_EQ(read.order.extOperator, expected.order.extOperator);
  EXPECT_EQ(read.orderState.status, expected.orderState.status);

  // Read again into the same item, the record is replaced, not added to.
  ASSERT_TRUE(decode_open_order(payload, 193, item));
  // The message has one leg; adding to the first reading would give two.
  EXPECT_EQ(std::get<OpenOrder>(item).contract.comboLegs.size(),
            expected.contract.comboLegs.size());

  const std::string status = message({"3", "7", "Filled"}).payload();
  EXPECT_FALSE(is_open_order(status));
  // The status is also too short for an open order. The exact text shows that it was refused for
  // its kind, not its length.
  const auto refused = decode_open_order(status, 193, item);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "not an open-order message");
  // The payload ends in "op-1", NUL, "1", NUL. Three bytes less drop the last field and leave
  // "op-1" without its terminator.
  const auto cut =
      decode_open_order(std::string_view(payload).substr(0, payload.size() - 3), 193, item);
  EXPECT_FALSE(cut);
}

TEST(OpenOrderDecoder, ConditionOfUnknownTypeIsAnError) {
  FieldWriter w = open_order_message(193);
  std::string payload = w.payload();
  // The length is given because a plain C string would end at the first NUL. \000 has all three
  // octal digits so that the 1 after it stays a character of its own: the bytes are 1, NUL, 1,
  // NUL, a, NUL.
  const std::string condition("1\0001\0a\0", 6);  // count 1, price type, "and"
  const std::size_t at = payload.find(condition);
  ASSERT_NE(at, std::string::npos);
  // Same length, with only the type changed from 1 to 9, so nothing else is wrong with the
  // message.
  payload.replace(at, condition.size(), std::string("1\0009\0a\0", 6));
  const auto decoded = decode_message(payload, 193);
  ASSERT_FALSE(decoded);
  EXPECT_NE(decoded.error().message.find("condition of unknown type 9"), std::string::npos)
      << decoded.error().message;
}

TEST(Decoder, UnknownMessageIsSkippedNotFailed) {
  // Market depth (12), which this library does not read.
  const auto decoded =
      decode_message(message({"12", "1", "6", "0", "0", "1", "172.5", "100"}).payload(), 193);
  // The result holds a value and not an error, so a caller can tell a message it may pass over
  // from a broken one.
  ASSERT_TRUE(decoded);
  EXPECT_EQ(std::get<UnhandledMessage>(*decoded).id, 12);
}

TEST(Decoder, InvalidUtf8InTextFieldDoesNotBreakMessage) {
  const auto item =
      decode_as<AccountSummaryItem>(message({"63", "1", "7", "DU1", "Name\xFF", "1", "USD"}), 193);
  // FF cannot occur in UTF-8 and is replaced by U+FFFD, the bytes EF BF BD. The currency shows
  // that later fields kept their places.
  EXPECT_EQ(item.tag, "Name\xEF\xBF\xBD");
  EXPECT_EQ(item.currency, "USD");
}

}  // namespace
}  // namespace tws
