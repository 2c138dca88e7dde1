/*
 * Follows decoded push messages to their two consumers. push_message_events turns one message into
 * a list of events, checked first by kind and then by payload. apply_push_message folds messages
 * into a BrokerState, checked by playing a short session of frames through parse_push_frame and
 * looking at the state left at the end. That session depends on order, since later messages rely
 * on accounts, instruments and quotes that came earlier.
 */
#include "dxtrade/push/push_dispatch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dxtrade/push/push_frame.hpp"
#include "push_test_support.hpp"

namespace quorvane {
namespace {

using testing_support::decode;
using testing_support::framed;
using testing_support::kind_names;

// An envelope and the kind names of the events it must give, in order; an empty list means no
// event.
struct EventsCase {
  std::string envelope;
  std::vector<std::string> events;
};

TEST(PushMessageEventsTest, EventsOfEachKind) {
  // The number of events depends on the kind. Two orders in one message give a single Orders
  // event, while two short locate orders give two updates. Quotes give one event per entry with a
  // symbol, so three entries of which one has none give two. Summaries, null metrics and unknown
  // types give none, but an empty position list still gives its event.
  const std::vector<EventsCase> cases = {
      {R"({"type":"ACCOUNTS","body":{"availableAccounts":[{"id":1},{"id":2}]}})", {"Accounts"}},
      {R"({"type":"ACCOUNT_SWITCHED","body":{"accountId":"A"}})", {"AccountSwitched"}},
      {R"({"type":"ACCOUNT_METRICS","body":{"allMetrics":{}}})", {"AccountMetrics"}},
      {R"({"type":"ACCOUNT_METRICS","body":{"allMetrics":null}})", {}},
      {R"({"type":"ORDERS","body":[{},{}]})", {"Orders"}},
      {R"({"type":"POSITIONS","body":[]})", {"Positions"}},
      {R"({"type":"INSTRUMENTS","body":[{"symbol":"A"}]})", {"Instruments"}},
      {R"({"type":"QUOTE","body":[{"symbol":"A"},{"bid":1},{"symbol":"B"}]})",
       {"PriceUpdate", "PriceUpdate"}},
      {R"({"type":"QUOTE","body":[{"bid":1.5}]})", {}},
      {R"({"type":"TRADE","body":[{"symbol":"A","last":2}]})", {"PriceUpdate"}},
      {R"({"type":"SUMMARY","body":[{"symbol":"A","dayHigh":2},{"symbol":"B"}]})", {}},
      {R"({"type":"SHORT_LOCATE_DESTINATIONS","body":{}})", {"ShortLocateDestinations"}},
      {R"({"type":"SHORT_LOCATE_UPDATE","body":{"id":"s"}})", {"ShortLocateUpdate"}},
      {R"({"type":"SHORT_LOCATE_ORDER","body":[{"orderId":1},{"orderId":2}]})",
       {"ShortLocateUpdate", "ShortLocateUpdate"}},
      {R"({"type":"SHORT_LOCATE_ORDER","body":[]})", {}},
      {R"({"type":"ZARO_DEFAULT_BROKERAGE_ROUTING","body":{"defaultRoutes":{}}})",
       {"DefaultRoutes"}},
      {R"({"type":"SOMETHING_NEW","body":[1,2,3]})", {}},
  };
  for (const EventsCase& c : cases) {
    EXPECT_EQ(kind_names(push_message_events(decode(c.envelope))), c.events) << c.envelope;
  }
}

// Looks inside the events for values that are derived or rearranged on the way from the JSON.
TEST(PushMessageEventsTest, EventPayloads) {
  const auto orders =
      push_message_events(decode(R"({"type":"ORDERS","accountId":123,"body":[{"quantity":-5}]})"));
  // The size is asserted before indexing, since reading past the end of a vector is undefined.
  ASSERT_EQ(orders.size(), 1u);
  const auto& order_event = std::get<event::Orders>(orders[0]);
  // The numeric account id 123 becomes text, and the order, which names no account, takes it over.
  // Quantity -5 makes the side SELL.
  EXPECT_EQ(order_event.account_id, "123");
  ASSERT_EQ(order_event.orders.size(), 1u);
  EXPECT_EQ(order_event.orders[0].account, "123");
  EXPECT_EQ(order_event.orders[0].side, "SELL");

  const auto accounts = push_message_events(decode(
      R"({"type":"ACCOUNTS","body":{"currentAccount":{"id":7,"accountCode":"C7","paperMoney":true},"availableAccounts":[{"id":null},{"id":7,"accountCode":"C7","paperMoney":true,"cashType":"MARGIN","tradeAssetTypes":["STOCK"],"currency":"USD"}]}})"));
  ASSERT_EQ(accounts.size(), 1u);
  const auto& accounts_event = std::get<event::Accounts>(accounts[0]);
  // A null id becomes an empty string, and the entry is kept, not dropped; its absent members stay
  // nullopt, which differs from an empty text or false.
  const std::vector<Account> expected = {
      Account{"", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      Account{"7", "C7", "MARGIN", std::vector<std::string>{"STOCK"}, "USD", true},
  };
  EXPECT_EQ(accounts_event.accounts, expected);
  ASSERT_TRUE(accounts_event.current.has_value());
  EXPECT_EQ(accounts_event.current->id, "7");
  EXPECT_EQ(accounts_event.current->paper_money, true);

  const auto locates = push_message_events(decode(
      R"({"type":"SHORT_LOCATE_ORDER","body":[{"orderId":2,"symbol":"B"},{"orderId":1,"symbol":"A"}]})"));
  ASSERT_EQ(locates.size(), 2u);
  // Updates keep the order of the body, B before A, and are not sorted by order id.
  EXPECT_EQ(std::get<event::ShortLocateUpdate>(locates[0]).locate.symbol, "B");
  EXPECT_EQ(std::get<event::ShortLocateUpdate>(locates[1]).locate.symbol, "A");
}

// The instrument with id 99 arrives before the position that refers to it, which is how the
// position gets its symbol. That symbol holds a JSON escape and a bar, so unescaping and frame
// splitting are exercised together.
TEST(ApplyPushMessageTest, FramesBuildTheState) {
  const std::vector<std::string> frames = {
      "36|3f2504e0-4f89-41d3-9a0c-0305e82c3301|30000|X|",
      // Orders before the accounts are held back until the account is known.
      framed(
          R"({"type":"ORDERS","accountId":"A1","body":[{"orderId":5,"quantity":-3,"instruments":{"AAPL":1}}]})") +
          framed(
              R"({"type":"ACCOUNTS","body":{"currentAccount":{"id":"A1"},"availableAccounts":[{"id":"A1"},{"id":"B2"}]}})"),
      framed(R"({"type":"INSTRUMENTS","body":[{"id":99,"symbol":"N\u00c9|X"}]})") +
          framed(
              R"({"type":"POSITIONS","accountId":"A1","body":[{"positionKey":{"instrumentId":99},"quantity":4}]})") +
          framed(
              R"({"type":"ACCOUNT_METRICS","accountId":"A1","body":{"allMetrics":{"equity":1000.5}}})"),
      framed(R"({"type":"QUOTE","body":[{"symbol":"AAPL","bid":1,"ask":2}]})") +
          framed(R"({"type":"TRADE","body":[{"symbol":"AAPL","last":1.5,"time":7}]})") +
          framed(R"({"type":"POSITIONS","accountId":"B2","body":[{"quantity":1}]})"),
  };
  BrokerState state = new_state();
  for (const std::string& frame : frames) {
    // The temporary frame lives until the loop ends, because the range binds to a member of it.
    // Messages are visited once each, so moving them out is allowed.
    for (PushMessage& message : parse_push_frame(frame).messages) {
      apply_push_message(state, std::move(message));
    }
  }
  // Without this check, reading the id below would dereference an empty optional.
  ASSERT_TRUE(state.current_account.has_value());
  EXPECT_EQ(state.current_account->id, "A1");
  EXPECT_EQ(state.accounts.size(), 2u);
  ASSERT_EQ(state.orders.size(), 1u);
  EXPECT_EQ(state.orders[0].orderId, "5");
  EXPECT_EQ(state.orders[0].account, "A1");
  EXPECT_EQ(state.orders[0].instrument, "AAPL");
  EXPECT_EQ(state.orders[0].side, "SELL");
  // The later position list for B2 leaves this untouched: the one position is still the A1 one
  // with quantity 4.
  ASSERT_EQ(state.positions.size(), 1u);
  EXPECT_EQ(state.positions[0].symbol, "N\xC3\x89|X");
  EXPECT_EQ(state.positions[0].quantity, 4.0);
  ASSERT_TRUE(state.metrics.has_value());
  EXPECT_EQ(state.metrics->equity, 1000.5);
  // Counting comes first because operator[] would insert an empty quote for a missing symbol.
  ASSERT_EQ(state.quotes.count("AAPL"), 1u);
  // Bid and ask come from the QUOTE message, the last price and time from the TRADE after it, so
  // the second update merges into the first instead of replacing it.
  EXPECT_EQ(state.quotes["AAPL"], (Quote{1.0, 2.0, 1.5, 7, "AAPL"}));
}

}  // namespace
}  // namespace quorvane
