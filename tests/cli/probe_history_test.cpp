// The history probe in process: its listening loop fed through the real event
// channel, and the whole command against a broker that records the request.

#include "main/probe_history.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

#include "main/history_listen.hpp"
#include "models/order_json_writer.hpp"
#include "unused_broker.hpp"

namespace quorvane {
namespace {

using namespace std::chrono_literals;

// The 10s is fixed text: the tests below listen for 200ms and still expect these words.
constexpr const char* kNoOrders = "No ORDERS events received within 10s after POST.\n";

// Only the id and the instrument are set; fields left unset come out as null in the pretty JSON,
// as the "one order" case spells out.
Order order(const char* id, const char* instrument) {
  Order out;
  out.orderId = id;
  out.instrument = instrument;
  return out;
}

event::Orders orders_event(const char* account, std::vector<Order> orders) {
  return event::Orders{account, std::move(orders)};
}

// Expected text for one Orders event: the header line, then each order as pretty JSON with a line
// end. It shares write_order_json, so the JSON layout itself is pinned only by the literal in the
// "one order" case.
std::string dump(const char* account, const std::vector<Order>& orders) {
  std::string text =
      fmt::format("=== ORDERS event: account={} count={} ===\n", account, orders.size());
  for (const Order& order : orders) {
    text += write_order_json(order, JsonLayout::Pretty) + "\n";
  }
  return text;
}

// Each case queues its events in a fresh channel before the listening loop starts, so no second
// thread is needed and the order of output is fixed.
TEST(HistoryListen, DumpsOrdersEventsAndEndsWithTheSummary) {
  Order limit = order("501", "AAPL");
  limit.status = "WORKING";
  limit.finalStatus = false;
  limit.orderChainId = "c-501";
  limit.quantity = 10;
  limit.limitPrice = 187.25;
  const std::vector<Order> three = {order("1", "A"), order("2", "B"), order("3", "C")};
  const std::vector<Order> two = {order("4", "D"), order("5", "E")};

  struct Case {
    const char* name;
    std::vector<BrokerEvent> events;
    bool close;  // every sender gone after the events
    std::string out;
    std::string err;
  };
  // The header is expected for every Orders event, even an empty one, but the closing line depends
  // on the orders counted over all events: 3 + 2 gives 5, while count=0 ends with kNoOrders. Idle
  // leaves no trace; the other kinds each leave one line on standard error.
  const Case cases[] = {
      {"no events", {}, false, kNoOrders, ""},
      {"one order",
       {orders_event("DXP-1001", {limit})},
       false,
       "=== ORDERS event: account=DXP-1001 count=1 ===\n"
       "{\n"
       "  \"account\": null,\n"
       "  \"orderId\": \"501\",\n"
       "  \"orderCode\": null,\n"
       "  \"version\": null,\n"
       "  \"clientOrderId\": null,\n"
       "  \"actionCode\": null,\n"
       "  \"legCount\": null,\n"
       "  \"type\": null,\n"
       "  \"instrument\": \"AAPL\",\n"
       "  \"status\": \"WORKING\",\n"
       "  \"finalStatus\": false,\n"
       "  \"side\": null,\n"
       "  \"tif\": null,\n"
       "  \"legs\": null,\n"
       "  \"issueTime\": null,\n"
       "  \"transactionTime\": null,\n"
       "  \"orderChainId\": \"c-501\",\n"
       "  \"quantity\": 10.0,\n"
       "  \"limitPrice\": 187.25,\n"
       "  \"averagePrice\": null,\n"
       "  \"filledQuantity\": null,\n"
       "  \"remainingQuantity\": null,\n"
       "  \"timeInForce\": null\n"
       "}\n"
       "Total orders received: 1\n",
       ""},
      {"several events",
       {orders_event("DXP-1001", three), orders_event("", two)},
       false,
       dump("DXP-1001", three) + dump("", two) + "Total orders received: 5\n",
       ""},
      {"an empty Orders event",
       {orders_event("DXP-1001", {})},
       false,
       "=== ORDERS event: account=DXP-1001 count=0 ===\n" + std::string(kNoOrders),
       ""},
      {"closed channel",
       {orders_event("DXP-1001", {limit})},
       true,
       dump("DXP-1001", {limit}) + "Total orders received: 1\n",
       "[ws] disconnected\n"},
      {"idle and other events",
       {event::Idle{}, event::Positions{}, event::Idle{}, event::AccountMetrics{},
        event::DefaultRoutes{}},
       false,
       kNoOrders,
       "[ws] other event: Discriminant(4)\n"
       "[ws] other event: Discriminant(2)\n"
       "[ws] other event: Discriminant(9)\n"},
  };
  for (const Case& c : cases) {
    auto [sender, receiver] = make_channel<BrokerEvent>();
    for (const BrokerEvent& event : c.events) {
      ASSERT_TRUE(sender.send(event));
    }
    if (c.close) {
      // Moved into a local that dies with this block, the only sender is gone before listening
      // starts. The event queued earlier must still be dumped ahead of the disconnect line.
      const auto gone = std::move(sender);
    }
    std::ostringstream out;
    std::ostringstream err;
    report_pushed_orders(receiver, 200ms, out, err);
    EXPECT_EQ(out.str(), c.out) << c.name;
    EXPECT_EQ(err.str(), c.err) << c.name;
  }
}

TEST(HistoryListen, DrainCountsWaitingOrdersEventsAndDropsTheRest) {
  auto [sender, receiver] = make_channel<BrokerEvent>();
  // Elements of an initializer list are const, so each is copied into the loop variable and that
  // copy is moved into the channel.
  for (BrokerEvent event : {BrokerEvent(orders_event("A", {order("1", "X"), order("2", "Y")})),
                            BrokerEvent(event::Idle{}), BrokerEvent(orders_event("A", {})),
                            BrokerEvent(event::Positions{})}) {
    ASSERT_TRUE(sender.send(std::move(event)));
  }
  std::ostringstream err;
  drain_waiting_events(receiver, err);
  EXPECT_EQ(err.str(), "[pre-POST ws] got 2 orders\n[pre-POST ws] got 0 orders\n");
  // The sender is still alive here, so a drained channel reports Empty and not a closed one.
  EXPECT_EQ(receiver.try_take().status, TakeStatus::Empty);
}

// Records the history request and answers it as the test says; when it
// succeeds, one order is pushed the way a server would.
class HistoryBroker final : public UnusedBroker {
 public:
  // Takes over the sender, which keeps the channel open for as long as the broker lives; the
  // probe's listening then ends by its time limit.
  HistoryBroker(ChannelSender<BrokerEvent> pushes, Result<void> answer)
      : pushes_(std::move(pushes)), answer_(std::move(answer)) {}

  // The request is recorded even when it is refused. On success the push comes before the return,
  // so the order already waits in the channel when the probe begins to listen.
  Result<void> request_order_history(std::int64_t from_ms, std::int64_t to_ms) override {
    requests.emplace_back(from_ms, to_ms);
    if (answer_) {
      static_cast<void>(pushes_.send(orders_event("DXP-1001", {order("9", "MSFT")})));
    }
    return answer_;
  }

  std::string broker_name() const override { return "history"; }

  std::vector<std::pair<std::int64_t, std::int64_t>> requests;

 private:
  ChannelSender<BrokerEvent> pushes_;
  Result<void> answer_;
};

struct ProbeRun {
  int status = -1;
  std::string out;
  std::string err;
  std::shared_ptr<HistoryBroker> broker;
};

// Runs the probe with two handshake orders, one event already waiting, and a
// broker that answers the history request with `answer`.
ProbeRun run_probe(Result<void> answer, Result<void> stream_start = {}) {
  auto [sender, receiver] = make_channel<BrokerEvent>();
  // Has to be sent before the sender moves into the broker. It is what the drain before the POST
  // should find.
  static_cast<void>(sender.send(orders_event("DXP-1001", {order("7", "AAPL")})));
  ProbeRun run;
  run.broker = std::make_shared<HistoryBroker>(std::move(sender), std::move(answer));
  BrokerState state = new_state();
  Order working = order("7", "AAPL");
  working.status = "WORKING";
  working.orderChainId = "c-7";
  // The second order has no fields set, to show how missing values are printed.
  state.orders = {working, Order{}};
  BrokerConnection connection{
      std::move(state), run.broker,
      StartEventStream([events = std::move(receiver),
                        stream_start = std::move(stream_start)]() mutable -> Result<EventStream> {
        // A failed start hands back its error and leaves the receiver unused. Otherwise the
        // receiver moves into the stream, so this callback can deliver it only once.
        if (!stream_start) {
          return std::move(stream_start).error();
        }
        // No thread feeds this stream: the broker pushes from within the request call itself.
        return EventStream{std::move(events), DetachedThread{}};
      })};
  std::ostringstream out;
  std::ostringstream err;
  RunOutput output(out, err, false);
  run.status = run_probe_history(connection, ProbeSettings{200ms}, output);
  run.out = out.str();
  run.err = err.str();
  return run;
}

constexpr const char* kHandshakeLines =
    "Orders from WS handshake: 2\n"
    "  [handshake] AAPL WORKING chain=c-7\n"
    "  [handshake] ? ? chain=?\n";

TEST(ProbeHistory, RequestsTheDayAndDumpsWhatIsPushedBack) {
  const ProbeRun run = run_probe({});
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.broker->requests.size(), 1u);
  const auto [from_ms, to_ms] = run.broker->requests.front();
  // The times differ from run to run, so they are taken from the recorded request; this checks
  // that the printed line and the request agree. What follows the opening bracket is left
  // unchecked.
  const std::string post_line =
      fmt::format("POST /api/orders/historyToOrders from={} to={} (", from_ms, to_ms);
  EXPECT_TRUE(run.err.starts_with(std::string(kHandshakeLines) + "[pre-POST ws] got 1 orders\n" +
                                  post_line))
      << run.err;
  EXPECT_TRUE(run.err.ends_with(")\nPOST sent, listening for WS response...\n")) << run.err;
  // Order 7 was drained before the POST and must not show up here, so the total is 1.
  EXPECT_EQ(run.out, dump("DXP-1001", {order("9", "MSFT")}) + "Total orders received: 1\n");
}

TEST(ProbeHistory, FailuresEndTheRunWithStatusOne) {
  // A refused request ends the run before any listening, hence the empty standard output.
  const ProbeRun refused = run_probe(BrokerError::http("HTTP 500 from https://dx/api: busy"));
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(
      refused.err.ends_with("POST failed: HTTP error: HTTP 500 from https://dx/api: busy\n"))
      << refused.err;
  EXPECT_EQ(refused.out, "");

  // The request would have succeeded here, so the empty list of requests proves that the probe
  // stopped at the stream.
  const ProbeRun no_stream = run_probe({}, BrokerError::websocket("resolving dx failed"));
  EXPECT_EQ(no_stream.status, 1);
  EXPECT_EQ(no_stream.err, std::string(kHandshakeLines) +
                               "Failed to start WS stream: WebSocket error: resolving dx failed\n");
  EXPECT_EQ(no_stream.out, "");
  EXPECT_TRUE(no_stream.broker->requests.empty());
}

}  // namespace
}  // namespace quorvane
