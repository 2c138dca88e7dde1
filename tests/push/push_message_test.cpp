/*
 * Feeds JSON envelopes to the push decoder and checks which kind of message comes back and what it
 * holds. The envelope's type selects the kind, and its body must fit that kind; otherwise the
 * result is Unhandled, which keeps the type and the body. The first tests cover that choice, the
 * later ones the values: account ids, filled-in order fields, quotes, short locates and routes.
 * Those mostly unwrap the result with std::get, which throws and so fails the test when the
 * decoder chose another kind. The tests share no state and can run in any order.
 */
#include "dxtrade/push/push_message.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "push_test_support.hpp"

namespace quorvane {
namespace {

using testing_support::decode;
using testing_support::kind_name;

// Pairs an envelope with the name kind_name gives to the decoded alternative, so the table can
// compare kinds as text.
struct KindCase {
  std::string envelope;
  std::string kind;
};

// Types are matched exactly, so "orders" is not "ORDERS". Numbers are strict: a quantity of "1" is
// refused, and so are a precision of 2.0 and a time of 1.0E12, where an integer is needed even
// though the value is whole. Absent and null can differ: ACCOUNTS takes a body without
// availableAccounts but not a null one.
TEST(DecodePushMessageTest, EachTypeGivesItsKindOrUnhandled) {
  // One bad element refuses the whole message: an order with "legs":7 also takes the good order
  // beside it to Unhandled. Four short-locate types end in the same ShortLocateUpdate, which needs
  // a textual id or a requestId; a symbol alone is not enough.
  const std::vector<KindCase> cases = {
      {R"({"type":"ACCOUNTS","body":{}})", "Accounts"},
      {R"({"type":"ACCOUNTS","body":{"availableAccounts":null}})", "Unhandled"},
      {R"({"type":"ACCOUNTS","body":{"availableAccounts":[{"accountCode":"x"}]}})", "Unhandled"},
      {R"({"type":"ACCOUNT_SWITCHED"})", "AccountSwitched"},
      {R"({"type":"ACCOUNT_METRICS","body":{"allMetrics":{"equity":1}}})", "AccountMetrics"},
      {R"({"type":"ACCOUNT_METRICS","body":{"allMetrics":null}})", "Unhandled"},
      {R"({"type":"ACCOUNT_METRICS","body":{}})", "Unhandled"},
      {R"({"type":"ACCOUNT_METRICS","body":{"allMetrics":{"equity":"1"}}})", "Unhandled"},
      {R"({"type":"ORDERS","body":[]})", "Orders"},
      {R"({"type":"ORDERS","body":{"orderId":1}})", "Unhandled"},
      {R"({"type":"ORDERS","body":[{"orderId":1},{"legs":7}]})", "Unhandled"},
      {R"({"type":"POSITIONS","body":[{"quantity":1}]})", "Positions"},
      {R"({"type":"POSITIONS","body":[{"quantity":"1"}]})", "Unhandled"},
      {R"({"type":"INSTRUMENTS","body":[{"symbol":"A","precision":2}]})", "Instruments"},
      {R"({"type":"INSTRUMENTS","body":[{"symbol":"A","precision":2.0}]})", "Unhandled"},
      {R"({"type":"QUOTE","body":[["A",1.5,1.6]]})", "Quotes"},
      {R"({"type":"QUOTE","body":[{"symbol":"A","bid":"1.5"}]})", "Unhandled"},
      {R"({"type":"TRADE","body":[{"symbol":"A","time":1000000000000}]})", "Trades"},
      {R"({"type":"TRADE","body":[{"symbol":"A","time":1.0E12}]})", "Unhandled"},
      {R"({"type":"SUMMARY","body":[{"symbol":"A","dayHigh":2}]})", "Summaries"},
      {R"({"type":"SUMMARY","body":null})", "Unhandled"},
      {R"({"type":"SHORT_LOCATE_DESTINATIONS","body":{"destinationCodes":["D1"]}})",
       "ShortLocateDestinations"},
      {R"({"type":"SHORT_LOCATE_DESTINATIONS","body":{"destinationCodes":[1]}})", "Unhandled"},
      {R"({"type":"SHORT_LOCATE_ORDER","body":[{"orderId":7}]})", "ShortLocateOrders"},
      {R"({"type":"SHORT_LOCATE_ORDER","body":[{"orderId":7},{}]})", "Unhandled"},
      {R"({"type":"SHORT_LOCATE_UPDATE","body":{"id":"s1"}})", "ShortLocateUpdate"},
      {R"({"type":"SHORT_LOCATE_QUOTE","body":{"requestId":"r1"}})", "ShortLocateUpdate"},
      {R"({"type":"SHORT_LOCATE_STATUS","body":{"id":"s1","status":"FILLED"}})",
       "ShortLocateUpdate"},
      {R"({"type":"SHORT_LOCATE_REQUEST","body":{"id":"s1"}})", "ShortLocateUpdate"},
      {R"({"type":"SHORT_LOCATE_UPDATE","body":{"symbol":"A"}})", "Unhandled"},
      {R"({"type":"SHORT_LOCATE_UPDATE","body":{"id":5}})", "Unhandled"},
      {R"({"type":"ZARO_DEFAULT_BROKERAGE_ROUTING","body":{"defaultRoutes":{"A1":{"STOCK":"R"}}}})",
       "DefaultRoutes"},
      {R"({"type":"ZARO_DEFAULT_BROKERAGE_ROUTING","body":{}})", "Unhandled"},
      {R"({"type":"orders","body":[]})", "Unhandled"},
      {R"({"type":"HEARTBEAT"})", "Unhandled"},
  };
  for (const KindCase& c : cases) {
    EXPECT_EQ(kind_name(decode(c.envelope)), c.kind) << c.envelope;
  }
}

TEST(DecodePushMessageTest, UnhandledKeepsTypeAndBody) {
  // The type is known here, but ORDERS needs an array and this body is an object. Comparing the
  // dumped body shows that it is handed on unchanged.
  const auto message =
      std::get<push::Unhandled>(decode(R"({"type":"ORDERS","accountId":1,"body":{"orderId":1}})"));
  EXPECT_EQ(message.type, "ORDERS");
  EXPECT_EQ(message.body.dump(), R"({"orderId":1})");
}

// An unusable body does not make this message Unhandled: the kind stays AccountSwitched and the id
// is empty. The number 7 is not turned into text here, unlike a numeric accountId in the envelope.
TEST(DecodePushMessageTest, AccountSwitchedTakesOnlyAStringId) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"accountId":"A7"})", "A7"},
      {R"({"accountId":7})", ""},
      {R"({"id":"A7"})", ""},
      {R"(["A7"])", ""},
      {"null", ""},
  };
  for (const auto& [body, id] : cases) {
    // The body is spliced in as raw JSON, so the case "null" gives a JSON null and not a string.
    const PushMessage message = decode(R"({"type":"ACCOUNT_SWITCHED","body":)" + body + "}");
    EXPECT_EQ(std::get<push::AccountSwitched>(message).account_id, id) << body;
  }
}

TEST(DecodePushMessageTest, AccountIdsComeFromTheEnvelope) {
  // The envelope's number 42 becomes the text "42", and the accountId inside the body is ignored.
  const auto metrics = std::get<push::AccountMetrics>(decode(
      R"({"type":"ACCOUNT_METRICS","accountId":42,"body":{"accountId":"no","allMetrics":{"equity":5.5}}})"));
  EXPECT_EQ(metrics.account_id, "42");
  EXPECT_EQ(metrics.metrics.equity, 5.5);
  const auto positions = std::get<push::Positions>(
      decode(R"({"type":"POSITIONS","accountId":"P1","body":[{"accountId":"no"}]})"));
  EXPECT_EQ(positions.account_id, "P1");
  ASSERT_EQ(positions.positions.size(), 1u);
  // The position keeps the account id from its own element, even where it differs from the
  // envelope's P1; the two are stored separately.
  EXPECT_EQ(positions.positions[0].accountId, "no");
  const auto orders = std::get<push::Orders>(decode(R"({"type":"ORDERS","body":[]})"));
  // Without an accountId in the envelope the message is still decoded, with an empty account id.
  EXPECT_EQ(orders.account_id, "");
}

// The first two members are JSON text put into the envelope; the rest are the expected order
// fields. An absent optional means the field must not be set, which differs from a field set to
// the empty text.
struct NormalisationCase {
  std::string order;
  std::string account_id;  // JSON of the envelope's "accountId"
  std::optional<std::string> account, instrument, side, tif, issue_time, transaction_time;
};

// Values the order already has win over derived ones: account "X" stays although the envelope says
// 9, and side BUY stays with a quantity of -1. Otherwise the side follows the sign of a numeric
// quantity, -5 giving SELL and 0 giving BUY, while the text "-1" gives no side. An empty account
// id in the envelope fills in nothing.
TEST(DecodePushMessageTest, NormalisesPushedOrders) {
  const std::nullopt_t none = std::nullopt;
  // The instrument comes from the smallest key, not the first written: MSFT and AAPL give AAPL,
  // and Z, Y and YA give Y. Times are milliseconds cut down to whole seconds, so 1765584001999
  // ends in :01Z and -1 falls back to 23:59:59 of the day before. The largest 64-bit value gives
  // an empty text, not an absent field. A last fill time is preferred to a modified time.
  const std::vector<NormalisationCase> cases = {
      {"{}", "null", none, none, none, none, none, none},
      {R"({"quantity":-5})", "123", "123", none, "SELL", none, none, none},
      {R"({"quantity":0})", R"("")", none, none, "BUY", none, none, none},
      {R"({"account":"X","side":"BUY","quantity":-1})", "9", "X", none, "BUY", none, none, none},
      {R"({"quantity":"-1"})", "null", none, none, none, none, none, none},
      {R"({"instruments":{"MSFT":1,"AAPL":{"id":2}}})", "null", none, "AAPL", none, none, none,
       none},
      {R"({"instruments":{"Z":{"a":[1,"}"]},"Y":"s,}","YA":null}})", "null", none, "Y", none, none,
       none, none},
      {R"({"instruments":{"B":1,"A\"X":2}})", "null", none, "A\"X", none, none, none, none},
      {R"({"instruments":{}})", "null", none, none, none, none, none, none},
      {R"({"instruments":["AAPL"]})", "null", none, none, none, none, none, none},
      {R"({"instrument":"Z","instruments":{"A":1}})", "null", none, "Z", none, none, none, none},
      {R"({"timeInForce":"GTC"})", "null", none, none, none, "GTC", none, none},
      {R"({"tif":"DAY","timeInForce":"GTC"})", "null", none, none, none, "DAY", none, none},
      {R"({"createdTime":0})", "null", none, none, none, none, "1970-01-01T00:00:00Z", none},
      {R"({"createdTime":-1})", "null", none, none, none, none, "1969-12-31T23:59:59Z", none},
      {R"({"createdTime":9223372036854775807})", "null", none, none, none, none, "", none},
      {R"({"issueTime":"kept","createdTime":0})", "null", none, none, none, none, "kept", none},
      {R"({"modifiedTime":1765584001999})", "null", none, none, none, none, none,
       "2025-12-13T00:00:01Z"},
      {R"({"modifiedTime":1000,"lastFillTime":86400000})", "null", none, none, none, none, none,
       "1970-01-02T00:00:00Z"},
      {R"({"transactionTime":"kept","lastFillTime":0})", "null", none, none, none, none, none,
       "kept"},
  };
  for (const NormalisationCase& c : cases) {
    // The account id is inserted as JSON, which is why the empty-text case carries its own quotes
    // while 123 and null do not.
    const PushMessage message =
        decode(R"({"type":"ORDERS","accountId":)" + c.account_id + R"(,"body":[)" + c.order + "]}");
    // Using get_if with an assertion lets a wrong kind be reported with the order that caused it;
    // std::get would throw without naming the case. The size check below guards the access to the
    // first order.
    const auto* orders = std::get_if<push::Orders>(&message);
    ASSERT_NE(orders, nullptr) << c.order;
    ASSERT_EQ(orders->orders.size(), 1u) << c.order;
    const Order& order = orders->orders[0];
    // The comparisons are between optionals, so an unset field does not pass for an empty one.
    EXPECT_EQ(order.account, c.account) << c.order;
    EXPECT_EQ(order.instrument, c.instrument) << c.order;
    EXPECT_EQ(order.side, c.side) << c.order;
    EXPECT_EQ(order.tif, c.tif) << c.order;
    EXPECT_EQ(order.issueTime, c.issue_time) << c.order;
    EXPECT_EQ(order.transactionTime, c.transaction_time) << c.order;
  }
}

TEST(DecodePushMessageTest, QuotesAndTradesBecomeQuotes) {
  // Three shapes in one body: an element without a symbol is dropped without refusing the others,
  // a markPrice is taken as the last price, and an array is read by position as symbol, bid, ask,
  // last and time.
  const auto quotes = std::get<push::Quotes>(decode(
      R"({"type":"QUOTE","body":[{"bid":1.5},{"symbol":"X","markPrice":2},["A",1.5,1.6,1.55,99]]})"));
  // The values stand for bid, ask, last, time and symbol. Two quotes remain of the three elements,
  // in the order they were sent.
  const std::vector<Quote> expected_quotes = {
      Quote{std::nullopt, std::nullopt, 2.0, std::nullopt, "X"},
      Quote{1.5, 1.6, 1.55, 99, "A"},
  };
  EXPECT_EQ(quotes.quotes, expected_quotes);

  // The second trade has no symbol and is dropped. The lastDirection of the first leaves no trace,
  // since the whole quote is compared below.
  const auto trades = std::get<push::Trades>(decode(
      R"({"type":"TRADE","body":[{"symbol":"T","last":3.25,"volume":10,"quantity":5,"time":77,"lastDirection":1},{"last":1}]})"));
  // The trade's quantity is the last size, its volume the day's.
  Quote expected_trade{std::nullopt, std::nullopt, 3.25, 77, "T"};
  expected_trade.last_size = 5.0;
  expected_trade.volume = 10.0;
  const std::vector<Quote> expected_trades = {expected_trade};
  EXPECT_EQ(trades.quotes, expected_trades);

  // A valid summary keeps its own kind although its only value, dayHigh, yields no quote, so a
  // consumer must accept an empty list.
  EXPECT_TRUE(
      std::get<push::Summaries>(decode(R"({"type":"SUMMARY","body":[{"symbol":"S","dayHigh":2}]})"))
          .quotes.empty());
}

TEST(DecodePushMessageTest, ShortLocatesAndRoutes) {
  // Numeric order ids become text with their sign, so -7 gives "-7". The state is translated into
  // the shared status: LOCATE_FILLED is Accepted.
  const auto orders = std::get<push::ShortLocateOrders>(decode(
      R"({"type":"SHORT_LOCATE_ORDER","body":[{"orderId":-7},{"orderId":8,"state":"LOCATE_FILLED"}]})"));
  ASSERT_EQ(orders.locates.size(), 2u);
  EXPECT_EQ(orders.locates[0].id, "-7");
  EXPECT_EQ(orders.locates[1].id, "8");
  EXPECT_EQ(orders.locates[1].status, ShortLocateStatus::Accepted);

  const auto update = std::get<push::ShortLocateUpdate>(
      decode(R"({"type":"SHORT_LOCATE_QUOTE","body":{"requestId":"r1","status":"AVAILABLE"}})"));
  // With no id in the body, the requestId takes its place. The status AVAILABLE is read as Quoted.
  EXPECT_EQ(update.locate.id, "r1");
  EXPECT_EQ(update.locate.status, ShortLocateStatus::Quoted);

  const auto destinations = std::get<push::ShortLocateDestinations>(
      decode(R"({"type":"SHORT_LOCATE_DESTINATIONS","body":{"destinationCodes":["B","A"]}})"));
  // The codes keep the order in which they were sent; sorting them would give A before B and fail
  // here.
  EXPECT_EQ(destinations.destinations, (std::vector<std::string>{"B", "A"}));

  const auto routes = std::get<push::DefaultRoutes>(decode(
      R"({"type":"ZARO_DEFAULT_BROKERAGE_ROUTING","body":{"defaultRoutes":{"A1":{"STOCK":"SMART"}}}})"));
  // The routes stay nested as sent: account A1 maps to its own table, in which STOCK maps to
  // SMART.
  EXPECT_EQ(routes.routes, (DefaultRoutes{{"A1", {{"STOCK", "SMART"}}}}));
}

}  // namespace
}  // namespace quorvane
