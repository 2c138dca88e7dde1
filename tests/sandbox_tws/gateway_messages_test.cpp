// The gateway's messages, read back with our own TWS client library's
// decoder at each server version the client supports.

#include "tws/gateway_messages.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "gateway_fixture.hpp"
#include "tws/decoder.hpp"

namespace quorvane::sandbox::tws {
namespace {

using testing::split_payload;

// Failures are recorded with ADD_FAILURE because a fatal assertion cannot be used in a function
// that returns a value. The caller then goes on with a default-constructed message, so its own
// expectations may fail as well; the first failure is the one to read.
template <typename Message>
Message decode_as(const std::string& payload, int server_version) {
  auto decoded = ::tws::decode_message(payload, server_version);
  if (!decoded) {
    ADD_FAILURE() << "decoding failed: " << decoded.error().text();
    return {};
  }
  const Message* message = std::get_if<Message>(&*decoded);
  if (message == nullptr) {
    ADD_FAILURE() << "decoded as another message";
    return {};
  }
  return *message;
}

// The initialisers are positional, so they must follow the order in which GatewayContract declares
// its members.
const GatewayContract kApple{265598, "AAPL", "STK", "SMART", "USD", "AAPL", "NMS"};

// The base order for most tests here; each test copies it and changes what it needs. It is partly
// filled, 4 of 10, so that filled and remaining differ, and the average and last fill prices
// differ (165.0 and 165.1) so that swapped fields show up. The order reference holds a two-byte
// UTF-8 character to check that text passes through unchanged.
GatewayOrder limit_order() {
  GatewayOrder order;
  order.order_id = 7;
  order.account = "DU1234567";
  order.contract = kApple;
  order.action = "BUY";
  order.quantity = 10;
  order.order_type = "LMT";
  order.limit_price = 165.25;
  order.tif = "GTC";
  order.status = "Submitted";
  order.client_id = 31;
  order.perm_id = 1857253401;
  order.parent_id = 3;
  order.order_ref = "Caf\xc3\xa9";
  order.filled = 4;
  order.average_fill_price = 165.0;
  order.last_fill_price = 165.1;
  return order;
}

// Holds no state; the parameter is the server version for which messages are encoded and decoded.
class GatewayMessagesAtVersion : public ::testing::TestWithParam<int> {};

// Encoder and decoder must agree on the position of every field, since a field too many or too few
// shifts all that follow. Comparing values from the start of the message to the order state near
// its end makes such a shift visible.
TEST_P(GatewayMessagesAtVersion, OpenOrdersDecodeToTheScenarioValues) {
  const int version = GetParam();
  GatewayOrder market = limit_order();
  market.order_type = "MKT";
  // With no limit price set, the decoded price must be unset too, not zero.
  market.limit_price.reset();
  market.action = "SSHORT";
  // Other orders here keep the default delta-neutral type, so this one covers the shorter layout
  // without the fields that depend on it.
  market.delta_neutral_order_type = "";
  GatewayOrder stop_limit = limit_order();
  stop_limit.order_type = "STP LMT";
  stop_limit.aux_price = 160.0;
  GatewayOrder pegged = limit_order();
  pegged.order_type = "PEG BENCH";

  for (const GatewayOrder& order : {limit_order(), market, stop_limit, pegged}) {
    // Names the order type in a failure, since the four orders share the same expectations.
    SCOPED_TRACE(order.order_type);
    const auto open = decode_as<::tws::OpenOrder>(open_order_message(version, order), version);
    EXPECT_EQ(open.orderId, order.order_id);
    EXPECT_EQ(open.contract.conId, order.contract.con_id);
    EXPECT_EQ(open.contract.symbol, order.contract.symbol);
    EXPECT_EQ(open.contract.exchange, order.contract.exchange);
    EXPECT_EQ(open.contract.tradingClass, order.contract.trading_class);
    EXPECT_EQ(open.order.action, order.action);
    EXPECT_EQ(open.order.totalQuantity, order.quantity);
    EXPECT_EQ(open.order.orderType, order.order_type);
    EXPECT_EQ(open.order.lmtPrice, order.limit_price);
    EXPECT_EQ(open.order.auxPrice, order.aux_price);
    EXPECT_EQ(open.order.tif, order.tif);
    EXPECT_EQ(open.order.account, order.account);
    EXPECT_EQ(open.order.orderRef, order.order_ref);
    EXPECT_EQ(open.order.clientId, order.client_id);
    EXPECT_EQ(open.order.permId, order.perm_id);
    EXPECT_EQ(open.order.parentId, order.parent_id);
    EXPECT_EQ(open.order.deltaNeutralOrderType, order.delta_neutral_order_type);
    EXPECT_EQ(open.orderState.status, order.status);
  }
}

TEST_P(GatewayMessagesAtVersion, OrderStatusCarriesFillsAndRemainder) {
  const int version = GetParam();
  const auto status = decode_as<::tws::OrderStatus>(order_status_message(limit_order()), version);
  EXPECT_EQ(status.orderId, 7);
  EXPECT_EQ(status.status, "Submitted");
  EXPECT_EQ(status.filled, 4);
  // The remainder is not stored in the order: it is the quantity less what is filled, 10 - 4 = 6.
  EXPECT_EQ(status.remaining, 6);
  EXPECT_EQ(status.avgFillPrice, 165.0);
  EXPECT_EQ(status.permId, 1857253401);
  EXPECT_EQ(status.parentId, 3);
  EXPECT_EQ(status.lastFillPrice, 165.1);
  EXPECT_EQ(status.clientId, 31);
}

// The encoders that take no version must produce bytes that decode at each version in the suite.
// The values differ in sign and size so that neighbouring numbers cannot be swapped unnoticed.
TEST_P(GatewayMessagesAtVersion, AccountMessagesDecode) {
  const int version = GetParam();
  const auto accounts =
      decode_as<::tws::ManagedAccounts>(managed_accounts_message({"DU1", "U2"}), version);
  EXPECT_EQ(accounts.accounts, (std::vector<std::string>{"DU1", "U2"}));

  const auto next_id = decode_as<::tws::NextValidId>(next_valid_id_message(42), version);
  EXPECT_EQ(next_id.orderId, 42);

  // A negative quantity is a short position and must keep its sign.
  const auto position =
      decode_as<::tws::Position>(position_message({"DU1", kApple, -100, 12.5}), version);
  EXPECT_EQ(position.account, "DU1");
  EXPECT_EQ(position.contract.conId, 265598);
  EXPECT_EQ(position.contract.symbol, "AAPL");
  EXPECT_EQ(position.position, -100);
  EXPECT_EQ(position.avgCost, 12.5);

  const auto item = decode_as<::tws::AccountSummaryItem>(
      account_summary_message(9, {"DU1", "UnrealizedPnL", "-12.25", "EUR"}), version);
  EXPECT_EQ(item.reqId, 9);
  EXPECT_EQ(item.account, "DU1");
  EXPECT_EQ(item.tag, "UnrealizedPnL");
  EXPECT_EQ(item.value, "-12.25");
  EXPECT_EQ(item.currency, "EUR");
  EXPECT_EQ(decode_as<::tws::AccountSummaryEnd>(account_summary_end_message(9), version).reqId, 9);

  const auto pnl = decode_as<::tws::PnL>(pnl_message(5, {"DU1", 1.5, -2.25, 3}), version);
  EXPECT_EQ(pnl.reqId, 5);
  EXPECT_EQ(pnl.dailyPnL, 1.5);
  EXPECT_EQ(pnl.unrealizedPnL, -2.25);
  EXPECT_EQ(pnl.realizedPnL, 3);

  // An id of -1 marks a notice that belongs to no request.
  const auto notice = decode_as<::tws::Notice>(
      error_message(version, -1, 2104, "Market data farm connection is OK:usfarm"), version);
  EXPECT_EQ(notice.id, -1);
  EXPECT_EQ(notice.code, 2104);
  EXPECT_EQ(notice.message, "Market data farm connection is OK:usfarm");
}

TEST_P(GatewayMessagesAtVersion, ErrorTextTravelsAsAsciiEscapes) {
  const int version = GetParam();
  const std::string text = "Z\xc3\xbcrich \xe2\x82\xac \xf0\x9f\x98\x80 ok";
  const std::string payload = error_message(version, 12, 200, text);
  const auto fields = split_payload(payload);
  // Fatal, because the next line indexes into the fields; the text is the fifth of the six.
  ASSERT_EQ(fields.size(), 6u);
  EXPECT_EQ(fields[4], "Z\\u00fcrich \\u20ac \\ud83d\\ude00 ok");
  const auto notice = decode_as<::tws::Notice>(payload, version);
  EXPECT_EQ(notice.id, 12);
  EXPECT_EQ(notice.message, text);
}

// Only some figures are set, so the test covers both paths: the text "1000.5" comes back as the
// number 1000.5, while a figure left out has to come back as empty rather than as a huge number.
TEST_P(GatewayMessagesAtVersion, WhatIfOpenOrderCarriesItsFigures) {
  GatewayOrder order = limit_order();
  order.what_if = true;
  order.figures.init_margin_before = "1000.5";
  order.figures.equity_with_loan_change = "-1.5";
  order.figures.commission = 1.25;
  order.figures.commission_currency = "USD";
  const auto decoded =
      decode_as<::tws::OpenOrder>(open_order_message(GetParam(), order), GetParam());
  EXPECT_TRUE(decoded.order.whatIf);
  const ::tws::OrderPreview preview = ::tws::preview_of(decoded.orderState);
  EXPECT_EQ(preview.initMarginBefore, 1000.5);
  EXPECT_EQ(preview.equityWithLoanChange, -1.5);
  EXPECT_FALSE(preview.initMarginAfter);  // sent as the unset maximum
  EXPECT_EQ(preview.commission, 1.25);
  EXPECT_FALSE(preview.maxCommission);
  EXPECT_EQ(preview.commissionCurrency, "USD");
}

TEST_P(GatewayMessagesAtVersion, ContractDataDecodesWithTradingHoursPerDay) {
  GatewayListedContract listed;
  listed.contract = kApple;
  listed.primary_exchange = "NASDAQ";
  listed.long_name = "Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale";
  listed.multiplier = "100";
  listed.min_tick = 0.005;
  // One string with days separated by semicolons; the decoder cuts it into a list, here one open
  // day and one closed day.
  listed.trading_hours = "20250425:0400-20250425:2000;20250426:CLOSED";
  const auto details = decode_as<::tws::ContractDetails>(
      contract_data_message(GetParam(), 1073741824, listed), GetParam());
  EXPECT_EQ(details.reqId, 1073741824);
  EXPECT_EQ(details.contract.conId, 265598);
  EXPECT_EQ(details.contract.symbol, "AAPL");
  EXPECT_EQ(details.contract.multiplier, "100");
  EXPECT_EQ(details.contract.primaryExch, "NASDAQ");
  EXPECT_EQ(details.longName, listed.long_name);  // escaped on the wire, decoded here
  EXPECT_EQ(details.minTick, 0.005);
  EXPECT_EQ(details.tradingHours,
            (std::vector<std::string>{"20250425:0400-20250425:2000", "20250426:CLOSED"}));
  // Hours that were never set must give an empty list, not a list with one empty string.
  EXPECT_TRUE(details.liquidHours.empty());
  const auto end = decode_as<::tws::ContractDetailsEnd>(contract_data_end_message(9), GetParam());
  EXPECT_EQ(end.reqId, 9);
}

// The contract with two derivative types comes first on purpose: its variable-length list sits
// before the second contract, so a wrong count would make the second one decode wrongly. The
// second has no description and no derivative types, which covers the empty case.
TEST_P(GatewayMessagesAtVersion, SymbolSamplesDecode) {
  GatewayListedContract described;
  described.contract = kApple;
  described.primary_exchange = "NASDAQ";
  described.description = "APPLE INC";
  described.derivative_sec_types = {"OPT", "WAR"};
  GatewayListedContract bare;
  bare.contract = {5, "APPX", "IOPT", "SBF", "EUR", "APPX", ""};
  const auto samples = decode_as<::tws::SymbolSamples>(
      symbol_samples_message(GetParam(), 12, {&described, &bare}), GetParam());
  EXPECT_EQ(samples.reqId, 12);
  ASSERT_EQ(samples.contracts.size(), 2u);
  EXPECT_EQ(samples.contracts[0].contract.description, "APPLE INC");
  EXPECT_EQ(samples.contracts[0].derivativeSecTypes, (std::vector<std::string>{"OPT", "WAR"}));
  EXPECT_EQ(samples.contracts[1].contract.secType, "IOPT");
  EXPECT_EQ(samples.contracts[1].contract.currency, "EUR");
  EXPECT_TRUE(samples.contracts[1].contract.description.empty());
}

TEST_P(GatewayMessagesAtVersion, FillMessagesDecode) {
  const GatewayOrder order = limit_order();
  GatewayFill fill{"0000e1a7.00000001.01.01", "20250425  15:23:55", 4, 165.0, 4, 165.0};
  const auto execution =
      decode_as<::tws::ExecutionDetails>(execution_message(GetParam(), order, fill), GetParam());
  // The execution is encoded without a request id, which the decoder reports as -1.
  EXPECT_EQ(execution.reqId, -1);
  EXPECT_EQ(execution.execution.orderId, 7);
  // The order's action BUY is reported as side BOT on an execution.
  EXPECT_EQ(execution.execution.side, "BOT");
  EXPECT_EQ(execution.execution.shares, 4.0);
  EXPECT_EQ(execution.execution.execId, fill.exec_id);
  // The commission travels in a message of its own, and the execution id is what ties it to the
  // fill.
  const auto report = decode_as<::tws::CommissionReport>(
      commission_report_message(fill.exec_id, 1.25, "USD"), GetParam());
  EXPECT_EQ(report.execId, fill.exec_id);
  EXPECT_EQ(report.commission, 1.25);
  // No realized figure is passed in, so it must decode as absent rather than as zero.
  EXPECT_FALSE(report.realizedPNL);
}

// Each parameterised test above runs once per version listed. A version at which a message layout
// changes belongs in this list, or its layout is not exercised here.
INSTANTIATE_TEST_SUITE_P(ClientVersions, GatewayMessagesAtVersion,
                         ::testing::Values(176, 177, 179, 182, 183, 186, 187, 189, 193));

// A real gateway's open order for a plain stock order at 193: 133 fields, and
// 141 with the delta-neutral order type "None" and the eight fields behind it.
TEST(GatewayOpenOrder, HasTheFieldCountOfARealGatewayAt193) {
  GatewayOrder order = limit_order();
  // The base order keeps the default delta-neutral type, so the longer form comes first; emptying
  // the type drops the eight fields behind it, 141 - 8 = 133, while the type's own field stays as
  // an empty one.
  EXPECT_EQ(split_payload(open_order_message(193, order)).size(), 141u);
  order.delta_neutral_order_type = "";
  EXPECT_EQ(split_payload(open_order_message(193, order)).size(), 133u);
}

}  // namespace
}  // namespace quorvane::sandbox::tws
