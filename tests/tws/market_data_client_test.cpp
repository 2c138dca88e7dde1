/*
 * Drives a real Client over a loopback socket against a scripted gateway and checks both
 * directions: the items the client hands out and the exact fields it sends. Each script runs on
 * the gateway's thread, answers under the request id it has just read, and passes what it saw back
 * through a promise or watches an atomic flag. The tests cover a market data stream from request
 * to cancel, a refused ticker, release during a flood of ticks, and listings that end normally.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "loopback_gateway.hpp"
#include "test_messages.hpp"
#include "tws/client.hpp"

namespace tws {
namespace {

using namespace std::chrono_literals;
using testing::GatewaySide;
using testing::hold_until_client_leaves;
using testing::LoopbackGateway;
using testing::message;
using testing::quick_settings;

using Fields = std::vector<std::string>;

std::function<void(GatewaySide&)> session(std::function<void(GatewaySide&)> after_open) {
  // Wraps the part a test cares about between the handshake at version 193 and a wait for the
  // client to leave. Without that wait the script would return, GatewaySide would close the
  // socket, and the client would see a lost connection in the middle of the test.
  return [after_open = std::move(after_open)](GatewaySide& side) {
    side.accept_session(193);
    side.open_session("DU111", 1);
    after_open(side);
    hold_until_client_leaves(side);
  };
}

Contract stock(const std::string& symbol) {
  Contract c;
  c.symbol = symbol;
  c.secType = "STK";
  c.exchange = "SMART";
  c.currency = "USD";
  return c;
}

TEST(ClientMarketData, TicksWarningsAndTheTypeStreamUntilReleaseCancels) {
  std::promise<std::vector<Fields>> seen;
  std::promise<void> taken;
  // Declared before the client, so destroyed after it. The gateway's destructor joins the script
  // thread, which runs until the client's side of the connection has closed.
  LoopbackGateway gateway(session([&](GatewaySide& side) {
    std::vector<Fields> messages{side.read_message(), side.read_message()};
    // The first message is the market data type request, which has no id. The second is the ticker
    // request, whose third field is the id the client chose.
    const std::string id = messages[1].at(2);
    side.send(message({"58", "1", id, "3"}));
    side.send(message({"4", "2", id, "10167", "Displaying delayed market data.", ""}));
    side.send(message({"1", "3", id, "66", "172.25", "300", "0"}));
    side.send(message({"2", "6", id, "69", "300"}));
    // Other tickers' ticks and a farm notice are not this ticker's.
    side.send(message({"1", "3", "99", "1", "1.5", "1", "0"}));
    side.send(message({"4", "2", "-1", "2104", "farm OK", ""}));
    taken.get_future().wait();
    messages.push_back(side.read_message());
    seen.set_value(messages);
  }));
  Result<Client> client = Client::connect(gateway.address(), 7, quick_settings());
  ASSERT_TRUE(client) << client.error().message;
  ASSERT_TRUE(client->market_data_type(MarketDataKind::Delayed));
  auto ticks = client->market_data(stock("AAPL"));
  ASSERT_TRUE(ticks);
  std::vector<MarketDataItem> items;
  for (int i = 0; i < 4; ++i) {
    auto item = ticks->take_for(2000ms);
    ASSERT_TRUE(item);
    items.push_back(*item);
  }
  taken.set_value();
  EXPECT_EQ(std::get<MarketDataType>(items[0]).marketDataType, 3);
  EXPECT_EQ(std::get<Notice>(items[1]).code, 10167);
  EXPECT_EQ(std::get<TickPrice>(items[2]).price, 172.25);
  EXPECT_EQ(std::get<TickSize>(items[3]).size, 300.0);
  // Four items were taken, so one more here would be the tick for 99 or the farm notice.
  EXPECT_FALSE(ticks->take_for(100ms));
  ticks->release();
  // Blocks until the script has read the cancel, so it has to come after release().
  const auto messages = seen.get_future().get();
  const std::string id = messages[1].at(2);
  EXPECT_EQ(messages[0], (Fields{"59", "1", "3"}));
  // Unset contract fields go out as empty strings and keep their places. The id is copied from the
  // message itself, since the client is free to choose it.
  EXPECT_EQ(messages[1], (Fields{"1",     "11", id,    "", "AAPL", "STK", "", "",  "",  "",
                                 "SMART", "",   "USD", "", "",     "0",   "", "0", "0", ""}));
  EXPECT_EQ(messages[2], (Fields{"2", "1", id}));
}

TEST(ClientMarketData, RefusalIsTheLastItemAndEndsWithTheGatewaysText) {
  for (const char* code : {"354", "200"}) {
    SCOPED_TRACE(code);
    std::promise<Fields> after;
    LoopbackGateway gateway(session([&](GatewaySide& side) {
      const std::string id = side.read_message().at(2);
      side.send(message({"4", "2", id, code, "Requested market data is not subscribed.", ""}));
      // Waits for whatever the client sends next. A cancel sent by release() would arrive here as
      // message 2 in place of the expected 59.
      after.set_value(side.read_message());
    }));
    Result<Client> client = Client::connect(gateway.address(), 7, quick_settings());
    ASSERT_TRUE(client) << client.error().message;
    auto ticks = client->market_data(stock("NOPE"));
    ASSERT_TRUE(ticks);
    auto last = ticks->take_for(2000ms);
    ASSERT_TRUE(last);
    EXPECT_EQ(std::get<Notice>(*last).message, "Requested market data is not subscribed.");
    // An empty result can also mean a timeout; the error checked next shows that the stream has
    // ended.
    EXPECT_FALSE(ticks->take_for(2000ms));
    ASSERT_TRUE(ticks->error());
    EXPECT_EQ(ticks->error()->kind, ErrorKind::Gateway);
    EXPECT_EQ(ticks->error()->code, std::stoi(code));
    // A dead ticker is not cancelled: the next message is the client's next request.
    ticks->release();
    ASSERT_TRUE(client->market_data_type(MarketDataKind::Live));
    EXPECT_EQ(after.get_future().get(), (Fields{"59", "1", "1"}));
  }
}

TEST(ClientMarketData, ReleaseWhileTicksStreamStopsTheReceiver) {
  std::atomic<bool> stop{false};
  LoopbackGateway gateway(session([&](GatewaySide& side) {
    const std::string id = side.read_message().at(2);
    const std::string tick = message({"1", "3", id, "1", "172.25", "300", "0"}).framed();
    std::string burst;
    // Many ticks go out in one send, so that more are waiting to be read when release() is called.
    for (int i = 0; i < 200; ++i) {
      burst += tick;
    }
    while (!stop.load()) {
      side.send_raw(burst);
    }
  }));
  Result<Client> client = Client::connect(gateway.address(), 7, quick_settings());
  ASSERT_TRUE(client) << client.error().message;
  std::atomic<int> received{0};
  std::atomic<bool> released{false};
  std::atomic<bool> after_release{false};
  auto ticks = client->market_data(stock("AAPL"), [&](MarketDataItem&&) {
    received.fetch_add(1);
    if (released.load()) {
      after_release.store(true);
    }
  });
  ASSERT_TRUE(ticks);
  // 1000 ticks are at least five bursts, so the stream is well under way before the release.
  while (received.load() < 1000) {
    std::this_thread::yield();
  }
  // Once release() returns, the callback must not run again. The flag is set only after that, so a
  // call that finds it set came too late. The gateway keeps sending during the sleep to give such
  // a call its chance.
  ticks->release();
  released.store(true);
  std::this_thread::sleep_for(50ms);
  stop.store(true);
  EXPECT_FALSE(after_release.load());
}

FieldWriter execution_message(const std::string& req_id, const std::string& order_id,
                              const std::string& exec_id) {
  // The 32 fields of the layout from 178 on, as the session runs at 193.
  return message(
      {"11",    req_id,   order_id, "265598", "AAPL",  "STK",        "",      "0",
       "",      "",       "NASDAQ", "USD",    "AAPL",  "NMS",        exec_id, "20250425 10:15:02",
       "DU111", "NASDAQ", "BOT",    "10",     "172.5", "1857253401", "7",     "0",
       "10",    "172.5",  "",       "",       "",      "",           "1",     "0"});
}

TEST(ClientListings, CompletedOrdersAndExecutionsWithTheirCommissions) {
  std::promise<std::vector<Fields>> seen;
  LoopbackGateway gateway(session([&](GatewaySide& side) {
    std::vector<Fields> messages{side.read_message()};
    // The end message alone makes an empty listing.
    side.send(message({"102"}));
    messages.push_back(side.read_message());
    const std::string id = messages[1].at(2);
    side.send(execution_message(id, "42", "0000e1a7.01"));
    // An execution TWS pushes on its own is not part of the listing.
    side.send(execution_message("-1", "43", "0000e1a7.02"));
    // A commission report has no request id, only the execution id. Coming from the gateway, 59 is
    // this report; sent by the client, it is the market data type request.
    side.send(message({"59", "1", "0000e1a7.01", "1.25", "USD", "12.5", testing::kMaxDouble, "0"}));
    side.send(message({"55", "1", id}));
    seen.set_value(messages);
  }));
  Result<Client> client = Client::connect(gateway.address(), 7, quick_settings());
  ASSERT_TRUE(client) << client.error().message;
  auto completed = client->completed_orders();
  ASSERT_TRUE(completed);
  EXPECT_FALSE(completed->take());
  // take() comes back empty after a failure too, so only error() shows that the listing ended
  // normally.
  EXPECT_FALSE(completed->error());
  ExecutionFilter filter;
  filter.acctCode = "DU111";
  auto executions = client->executions(filter);
  ASSERT_TRUE(executions);
  std::vector<ExecutionsItem> items;
  while (auto item = executions->take()) {
    items.push_back(*item);
  }
  EXPECT_FALSE(executions->error());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(std::get<ExecutionDetails>(items[0]).execution.execId, "0000e1a7.01");
  EXPECT_EQ(std::get<ExecutionDetails>(items[0]).execution.orderId, 42);
  const auto& commission = std::get<CommissionReport>(items[1]);
  EXPECT_EQ(commission.commission, 1.25);
  EXPECT_EQ(commission.realizedPNL, 12.5);
  EXPECT_EQ(commission.yield, std::nullopt);
  const auto messages = seen.get_future().get();
  EXPECT_EQ(messages[0], (Fields{"99", "0"}));
  EXPECT_EQ(messages[1], (Fields{"7", "3", messages[1].at(2), "", "DU111", "", "", "", "", ""}));
}

}  // namespace
}  // namespace tws
