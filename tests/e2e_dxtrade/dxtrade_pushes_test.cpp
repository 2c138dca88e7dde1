// What the platform pushes after the DXtrade requests reaches a state
// through the event stream, as the front end applies it.
#include <gtest/gtest.h>

#include <chrono>

#include "sandbox_session.hpp"

namespace quorvane {
namespace {

using nlohmann::json;
using testing::apply_until;
using testing::open_sandbox_session;
using namespace std::chrono_literals;

// Gives back a pointer into state.orders, or null when no order matches; the first match wins.
// orderId is optional, and an order without one compares unequal to any string, so it is passed
// over. Applying another event can change the vector, so look the order up again after each wait
// instead of keeping the pointer.
const Order* order_with_id(const BrokerState& state, const std::string& id) {
  for (const Order& order : state.orders) {
    if (order.orderId == id) {
      return &order;
    }
  }
  return nullptr;
}

// Answers false both for an order that has not arrived yet and for one with another status, which
// lets it serve as a wait condition from the moment a request returns.
bool order_has_status(const BrokerState& state, const std::string& id, const char* status) {
  const Order* order = order_with_id(state, id);
  // Wrapping the C string in an optional string makes this a comparison of text, not of pointers,
  // and an order without a status gives false.
  return order != nullptr && order->status == std::optional<std::string>(status);
}

// Finds by symbol, not by id, so with several locates for one symbol it would see the first. The
// tests here ask for one locate per symbol.
const ShortLocate* locate_for(const BrokerState& state, const std::string& symbol) {
  for (const ShortLocate& locate : state.short_locates) {
    if (locate.symbol == symbol) {
      return &locate;
    }
  }
  return nullptr;
}

bool locate_has_status(const BrokerState& state, const std::string& symbol,
                       ShortLocateStatus status) {
  // The null check must come first: before the locate's first push reaches the state there is
  // nothing to read a status from.
  const ShortLocate* locate = locate_for(state, symbol);
  return locate != nullptr && locate->status == status;
}

// Applies what the stream holds until the reader has been idle once, so the
// events that follow belong to what the test does next.
void drain(EventStream& stream, BrokerState& state) {
  for (;;) {
    // The wait must end with an event, an Idle one included; a timeout or a closed stream fails
    // the assertion. That assertion leaves drain alone, so callers have to check for fatal
    // failures themselves.
    auto taken = stream.events.take_for(5s);
    ASSERT_EQ(taken.status, TakeStatus::Value);
    // Read before the event is moved into apply_event on the next line, because the variant's
    // content is not to be relied on afterwards.
    const bool idle = std::holds_alternative<event::Idle>(*taken.value);
    apply_event(state, std::move(*taken.value));
    if (idle) {
      return;
    }
  }
}

std::string placed_order_id(const Result<std::string>& reply) {
  // GoogleTest evaluates the streamed text when the check has failed, so error() is not called on
  // a good reply.
  EXPECT_TRUE(reply.ok()) << reply.error().display();
  // The reply carries the id as a number while Order::orderId is text, hence the conversion. A
  // reply without a numeric orderId makes the JSON library throw, which fails the test; a refused
  // request gives an empty string.
  return reply.ok() ? std::to_string(json::parse(*reply).at("orderId").get<long>()) : "";
}

// The orders of the window, as the history request's pushes deliver them:
// the sizes of the Orders events that arrive, and whether the stream ended.
struct HistoryOutcome {
  // One entry per Orders event in arrival order. An event without orders adds a 0, so {0} means an
  // empty push came and {} means none did.
  std::vector<std::size_t> pushes;
  // The ids of the pushes joined in arrival order, with "?" for an order that has no id.
  std::vector<std::string> order_ids;
  bool stream_ended = false;
};

// A session whose event stream runs and has delivered what the platform
// pushed before the test's own requests.
class DxTradePushes : public ::testing::Test {
 protected:
  // Can be called repeatedly on one fixture, as history_outcome does. The old stream is dropped
  // before the session whose connection started it is replaced.
  void open(const json& changes = json::object()) {
    stream.reset();
    session = open_sandbox_session(changes);
    // A failed assertion returns from open with the stream still empty, and history_outcome relies
    // on that to notice the failure.
    ASSERT_TRUE(session);
    auto started = session->connection->start_event_stream();
    ASSERT_TRUE(started.ok());
    stream.emplace(std::move(*started));
    drain(*stream, session->connection->state);
  }

  HistoryOutcome history_outcome(const json& history);

  // Members are destroyed in reverse order, so declaring the session first makes the stream go
  // away before the connection it came from.
  std::unique_ptr<testing::SandboxSession> session;
  std::optional<EventStream> stream;
};

TEST_F(DxTradePushes, OrdersPositionsInstrumentsAndQuotesFollowTheRequests) {
  // A fatal failure inside open ends open but not the test; this wrapper stops the test before it
  // dereferences a missing session.
  ASSERT_NO_FATAL_FAILURE(open());
  BrokerState& state = session->connection->state;
  DxTradeBroker& broker = *session->broker;

  const std::string placed = placed_order_id(
      broker.place_order("AAPL", "BUY", "LIMIT", 5, 150.0, "DAY", std::nullopt, "3001"));
  // The reply gives just the id. The order itself enters the state through the stream, so the test
  // applies events until it shows up as WORKING.
  ASSERT_TRUE(apply_until(*stream, state, [&](const BrokerState& s) {
    return order_has_status(s, placed, "WORKING");
  }));
  EXPECT_EQ(order_with_id(state, placed)->limitPrice, 150.0);
  // The placed order and two others.
  EXPECT_EQ(state.orders.size(), 3u);

  ASSERT_TRUE(broker.cancel_order("DXP-1001", placed).ok());
  ASSERT_TRUE(apply_until(*stream, state, [&](const BrokerState& s) {
    return order_has_status(s, placed, "CANCELED");
  }));
  // Sent after CANCELED has been seen, so the refusal concerns an order that is already finished.
  // It arrives in the HTTP reply and needs no wait on the stream.
  const auto again = broker.cancel_order("DXP-1001", placed);
  ASSERT_FALSE(again.ok());
  EXPECT_TRUE(again.error().display().starts_with("HTTP error: HTTP 409 from "))
      << again.error().display();

  // Placing succeeds and yields an id even for an unknown symbol; the rejection comes later, as
  // the order's status in the stream.
  const std::string rejected = placed_order_id(broker.place_order(
      "NOPE", "SELL", "MARKET", 1, std::nullopt, "DAY", std::nullopt, std::nullopt));
  ASSERT_TRUE(apply_until(*stream, state, [&](const BrokerState& s) {
    return order_has_status(s, rejected, "REJECTED");
  }));

  // Two positions are open at the start. Closing AAPL-L1 leaves one, which is why index 0 below
  // must be MSFT-S1.
  ASSERT_EQ(state.positions.size(), 2u);
  ASSERT_TRUE(broker.close_position("AAPL-L1", "AAPL").ok());
  ASSERT_TRUE(
      apply_until(*stream, state, [](const BrokerState& s) { return s.positions.size() == 1; }));
  EXPECT_EQ(state.positions[0].positionKey->positionCode, "MSFT-S1");
  EXPECT_FALSE(broker.close_position("AAPL-L1", "AAPL").ok());

  // The initial pushes brought every instrument and quote; forget them to
  // see the subscription bring back just the asked ones.
  state.instruments.clear();
  state.quotes.clear();
  // An unknown symbol does not fail the request. It brings back no instrument and no quote, so one
  // of each is expected for the two symbols asked.
  ASSERT_TRUE(broker.subscribe_instruments({"TSLA", "UNKNOWN"}).ok());
  ASSERT_TRUE(apply_until(*stream, state, [](const BrokerState& s) {
    return s.instruments.size() == 1 && s.quotes.contains("TSLA");
  }));
  EXPECT_EQ(state.instruments[0].symbol, "TSLA");
  EXPECT_EQ(state.quotes.size(), 1u);
}

TEST_F(DxTradePushes, ShortLocatesWalkThroughTheirStates) {
  ASSERT_NO_FATAL_FAILURE(open());
  BrokerState& state = session->connection->state;
  DxTradeBroker& broker = *session->broker;

  ASSERT_TRUE(broker.request_short_locate("TSLA", 300).ok());
  ASSERT_TRUE(apply_until(*stream, state, [](const BrokerState& s) {
    return locate_has_status(s, "TSLA", ShortLocateStatus::Quoted);
  }));
  // Copied because the state changes under the following waits, while the offer's id is still
  // needed for both accept calls.
  const ShortLocate offered = *locate_for(state, "TSLA");
  EXPECT_EQ(offered.requested_quantity, 300);
  ASSERT_TRUE(offered.offer.has_value());
  EXPECT_EQ(offered.offer->quantity, 300);
  // 6.0 for 300 shares is 0.02 a share.
  EXPECT_DOUBLE_EQ(offered.offer->total_cost, 6.0);

  ASSERT_TRUE(broker.accept_short_locate(offered.id).ok());
  ASSERT_TRUE(apply_until(*stream, state, [](const BrokerState& s) {
    return locate_has_status(s, "TSLA", ShortLocateStatus::Accepted);
  }));
  // The locate has left the quoted state, so accepting it again is a conflict, reported by the
  // reply itself.
  const auto accepted_twice = broker.accept_short_locate(offered.id);
  ASSERT_FALSE(accepted_twice.ok());
  EXPECT_TRUE(
      accepted_twice.error().message().starts_with("Short locate accept failed: HTTP status 409"))
      << accepted_twice.error().message();

  ASSERT_TRUE(broker.request_short_locate("AAPL", 50).ok());
  ASSERT_TRUE(apply_until(*stream, state, [](const BrokerState& s) {
    return locate_has_status(s, "AAPL", ShortLocateStatus::Quoted);
  }));
  ASSERT_TRUE(broker.decline_short_locate(locate_for(state, "AAPL")->id).ok());
  ASSERT_TRUE(apply_until(*stream, state, [](const BrokerState& s) {
    return locate_has_status(s, "AAPL", ShortLocateStatus::Declined);
  }));
  // Accepting and declining change a locate's status but do not remove it: TSLA and AAPL are both
  // still there.
  EXPECT_EQ(state.short_locates.size(), 2u);
}

// These two operations return their data in the reply, so no event stream is started. The
// lower-case "ms" has to find MSFT, and nothing else.
TEST(DxTradeMarketData, SearchAndDetailsAnswerFromThePlatformsInstruments) {
  auto session = open_sandbox_session();
  ASSERT_TRUE(session);
  const auto matches = session->broker->search_symbols("ms");
  ASSERT_TRUE(matches.ok()) << matches.error().display();
  ASSERT_EQ(matches->size(), 1u);
  EXPECT_EQ((*matches)[0], (SymbolMatch{"3002", "MSFT", "Microsoft Corporation", "STOCK"}));
  const auto details = session->broker->instrument_details("TSLA");
  ASSERT_TRUE(details.ok()) << details.error().display();
  EXPECT_EQ(details->id, "3003");
  EXPECT_EQ(details->precision, 2);
  EXPECT_EQ(details->additionalFields->at("exchange"), "NASDAQ");
  const auto unknown = session->broker->instrument_details("NOPE");
  ASSERT_FALSE(unknown.ok());
  EXPECT_TRUE(unknown.error().display().starts_with("HTTP error: HTTP 404 from "));
}

HistoryOutcome DxTradePushes::history_outcome(const json& history) {
  HistoryOutcome outcome;
  open({{"history", history}});
  // The assertions in open end open alone. Without a stream the default outcome goes back and the
  // recorded failure fails the test.
  if (!stream) {
    return outcome;
  }
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // One hour, 3600000 ms, on either side of now. The caller took its own now slightly earlier, so
  // an order stamped with it falls inside the window.
  const auto requested = session->broker->request_order_history(now - 3600000, now + 3600000);
  EXPECT_TRUE(requested.ok()) << requested.error().display();
  // Pushes follow the reply at once; a second idle read means nothing more came.
  for (int idle = 0; idle < 2;) {
    auto taken = stream->events.take_for(3s);
    if (taken.status == TakeStatus::Closed) {
      outcome.stream_ended = true;
      break;
    }
    EXPECT_EQ(taken.status, TakeStatus::Value);
    // ASSERT cannot be used in a function that returns a value, so the check above is repeated as
    // a condition to avoid reading an absent event.
    if (taken.status != TakeStatus::Value) {
      break;
    }
    if (std::holds_alternative<event::Idle>(*taken.value)) {
      // Counted over the whole loop: a push between two idle reads does not start the count again.
      ++idle;
    } else if (auto* orders = std::get_if<event::Orders>(&*taken.value)) {
      EXPECT_EQ(orders->account_id, "DXP-1001");
      outcome.pushes.push_back(orders->orders.size());
      for (const Order& order : orders->orders) {
        outcome.order_ids.emplace_back(order.orderId.value_or("?"));
      }
    }
  }
  return outcome;
}

TEST_F(DxTradePushes, HistoryRepliesThenPushesTheOrdersOfTheWindow) {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // Order 1 is a minute old and order 4 is new, so both are in the window. Order 2 was created 5
  // ms after the epoch and is filtered out. Order 3 has no creation time and is expected to pass.
  const json orders = json::array({
      {{"orderId", 1}, {"createdTime", now - 60000}, {"status", "COMPLETED"}},
      {{"orderId", 2}, {"createdTime", 5}, {"status", "COMPLETED"}},
      {{"orderId", 3}, {"status", "CANCELED"}},
      {{"orderId", 4}, {"createdTime", now}, {"status", "WORKING"}},
  });
  struct Case {
    const char* name;
    json history;
    std::vector<std::size_t> pushes;
    std::vector<std::string> order_ids;
    bool stream_ended;
  };
  // With two orders per push, the three that pass (1, 3 and 4) arrive as pushes of 2 and 1. "one
  // push" offers orders 1 and 2 and keeps the first. "no push" and "empty push" differ in {}
  // against {0}.
  const Case cases[] = {
      {"no push", {{"orders", orders}, {"after_reply", "nothing"}}, {}, {}, false},
      {"empty push", {{"orders", json::array()}}, {0}, {}, false},
      {"one push", {{"orders", json::array({orders[0], orders[1]})}}, {1}, {"1"}, false},
      {"several pushes",
       {{"orders", orders}, {"orders_per_push", 2}},
       {2, 1},
       {"1", "3", "4"},
       false},
      {"closed stream", {{"orders", orders}, {"after_reply", "close"}}, {}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Opens a new session for the scenario, so pushes of one case cannot be counted in the next.
    const HistoryOutcome outcome = history_outcome(c.history);
    EXPECT_EQ(outcome.pushes, c.pushes);
    EXPECT_EQ(outcome.order_ids, c.order_ids);
    EXPECT_EQ(outcome.stream_ended, c.stream_ended);
  }
}

}  // namespace
}  // namespace quorvane
