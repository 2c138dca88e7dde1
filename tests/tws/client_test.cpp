/*
 * Runs a Client over a loopback connection against a scripted gateway and checks both what the
 * client sends and what its callers receive. Each script reads requests and sends replies in a
 * fixed order, so the calls in a test must follow the order of the reads in its script. What a
 * script reads goes back to the test through a promise. Scripts that do not test a lost connection
 * end by holding it open, because closing early would end the subscriptions under test.
 */
#include "tws/client.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "loopback_gateway.hpp"
#include "test_messages.hpp"
#include "tws/wire.hpp"

namespace tws {
namespace {

using namespace std::chrono_literals;
using testing::GatewaySide;
using testing::hold_until_client_leaves;
using testing::LoopbackGateway;
using testing::message;
using testing::quick_settings;

TEST(ClientHandshake, NegotiatesVersionStartsApiAndWaitsForNextValidId) {
  // The script captures these promises by reference, so they are declared before the gateway.
  // Locals are destroyed in reverse order: the client leaves first, which lets a holding script
  // return, then the gateway goes, and the promises last.
  std::promise<std::string> hello;
  std::promise<std::vector<std::string>> start_api;
  LoopbackGateway gateway([&](GatewaySide& side) {
    hello.set_value(side.read_hello());
    // The version reply and the session opening arrive in one write: only
    // the first frame is the reply.
    side.send_raw(message({"187", "20250425 15:23:54 EST"}).framed() +
                  message({"15", "1", "DU111,U222"}).framed());
    start_api.set_value(side.read_message());
    // The 500 sent here becomes the first id that next_order_id() returns.
    side.send(message({"9", "1", "500"}));
    hold_until_client_leaves(side);
  });
  Result<Client> client = Client::connect(gateway.address(), 2001, quick_settings());
  ASSERT_TRUE(client) << client.error().message;
  EXPECT_EQ(hello.get_future().get(), "v100..193");
  EXPECT_EQ(start_api.get_future().get(), (std::vector<std::string>{"71", "2", "2001", ""}));
  EXPECT_EQ(client->server_version(), 187);
  EXPECT_EQ(client->connection_time(), "20250425 15:23:54 EST");
  // This list came in the same write as the version reply, so it also proves that bytes after the
  // first frame are kept. The single field "DU111,U222" is split at the comma.
  const auto accounts = client->managed_accounts();
  ASSERT_TRUE(accounts);
  EXPECT_EQ(*accounts, (std::vector<std::string>{"DU111", "U222"}));
  EXPECT_EQ(client->next_order_id(), 500);
  // The gateway sent no second id, so the client counts on from 500 by itself.
  EXPECT_EQ(client->next_order_id(), 501);
}

// One way for connect to fail. The script plays the whole gateway side, handshake included, and
// `text` need only occur somewhere in the error message.
struct HandshakeFailure {
  const char* name;
  std::function<void(GatewaySide&)> script;
  ErrorKind kind;
  const char* text;
  int code = 0;  // the gateway's reason, when it gave one
};

class ClientHandshakeFailure : public ::testing::TestWithParam<HandshakeFailure> {};

TEST_P(ClientHandshakeFailure, ReportsWhatHappened) {
  LoopbackGateway gateway(GetParam().script);
  Result<Client> client = Client::connect(gateway.address(), 2001, quick_settings());
  ASSERT_FALSE(client);
  EXPECT_EQ(client.error().kind, GetParam().kind);
  EXPECT_NE(client.error().message.find(GetParam().text), std::string::npos)
      << client.error().message;
  EXPECT_EQ(client.error().code, GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClientHandshakeFailure,
    ::testing::Values(
        HandshakeFailure{"CutShortBeforeReply",
                         [](GatewaySide& side) {
                           // The hello is read before closing because closing a socket with unread
                           // data can send a reset, and that is the next case, with a different
                           // error text.
                           side.read_hello();
                           side.close();
                         },
                         ErrorKind::Handshake, "failed to fill whole buffer"},
        HandshakeFailure{"ResetBeforeReply",
                         [](GatewaySide& side) {
                           side.read_hello();
                           side.reset();
                         },
                         ErrorKind::Handshake, "connection reset"},
        HandshakeFailure{
            "DuplicateClientId",
            [](GatewaySide& side) {
              side.accept_session(193);
              // The gateway gives its reason before it closes. The client still reports the cut
              // connection, but adds the reason to the text and takes 326 as the error's code.
              side.send(message({"4", "2", "-1", "326",
                                 "Unable to connect as the client id is already in use.", ""}));
              side.close();
            },
            ErrorKind::Handshake, "failed to fill whole buffer (gateway error 326", 326},
        HandshakeFailure{"ResetAfterStartApi",
                         [](GatewaySide& side) {
                           side.accept_session(193);
                           side.reset();
                         },
                         ErrorKind::Handshake, "connection reset"},
        HandshakeFailure{"TooOldVersion",
                         [](GatewaySide& side) {
                           side.read_hello();
                           // The reply itself is complete and well formed, so only the number 151,
                           // below the minimum of 176, can make connect fail.
                           side.send(message({"151", "20250425 15:23:54 EST"}));
                           hold_until_client_leaves(side);
                         },
                         ErrorKind::UnsupportedVersion,
                         "server version 151 is older than the oldest supported version 176"},
        HandshakeFailure{"StopsAnswering",
                         [](GatewaySide& side) {
                           // The version exchange succeeds but no order id follows, so connect has
                           // to give up by itself. The 2000 ms in the expected text depends on the
                           // timeout in the settings used.
                           side.accept_session(193);
                           hold_until_client_leaves(side);
                         },
                         ErrorKind::Handshake, "did not start the API session within 2000 ms"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClientConnect, RefusedConnectionSaysSo) {
  std::string address;
  {
    // Borrows a port that was just in use and has no listener once this scope ends, which is what
    // makes the later connect fail with a refusal.
    LoopbackGateway closed_again([](GatewaySide&) {});
    address = closed_again.address();
    // Connect once so the gateway's accept returns and it can close.
    auto first = Client::connect(address, 1, quick_settings());
  }
  Result<Client> client = Client::connect(address, 2001, quick_settings());
  ASSERT_FALSE(client);
  EXPECT_EQ(client.error().kind, ErrorKind::Connect);
  EXPECT_NE(client.error().message.find("Connection refused"), std::string::npos)
      << client.error().message;
}

TEST(ClientConnect, BadAddressIsRefusedBeforeConnecting) {
  // In turn: no port, an empty port, an empty host, and a port that is not a number. The error
  // kind is InvalidArgument rather than Connect.
  for (const char* address : {"localhost", "127.0.0.1:", ":4002", "127.0.0.1:40x2"}) {
    Result<Client> client = Client::connect(address, 1, quick_settings());
    ASSERT_FALSE(client);
    EXPECT_EQ(client.error().kind, ErrorKind::InvalidArgument) << address;
  }
}

// A session whose gateway runs `after_open` once the client is connected.
std::function<void(GatewaySide&)> session(std::function<void(GatewaySide&)> after_open) {
  // The returned script owns the callback, so a temporary lambda can be passed in. Whatever that
  // lambda captures by reference must still outlive the gateway.
  return [after_open = std::move(after_open)](GatewaySide& side) {
    side.accept_session(193);
    side.open_session("DU111,DU222", 1);
    after_open(side);
  };
}

TEST(ClientSubscription, PositionsEndAtEndMarkerAndReleaseCancels) {
  std::promise<std::vector<std::string>> cancel;
  LoopbackGateway gateway(session([&](GatewaySide& side) {
    EXPECT_EQ(side.read_message(), (std::vector<std::string>{"61", "1"}));
    for (const char* account : {"DU111", "DU222"}) {
      side.send(testing::position_message(account, "10", "100"));
    }
    side.send(message({"62", "1"}));
    // Blocks until the subscription is released, as the cancel is the next message the client
    // sends.
    cancel.set_value(side.read_message());
    hold_until_client_leaves(side);
  }));
  Result<Client> client = Client::connect(gateway.address(), 7, quick_settings());
  ASSERT_TRUE(client) << client.error().message;
  {
    // The enclosing block destroys the subscription before the cancel is awaited below. Without it
    // the cancel would be sent only at the end of the test, and the wait for it would never
    // return.
    auto positions = client->positions();
    ASSERT_TRUE(positions);
    std::vector<std::string> accounts;
    // take() waits for the next item and comes back empty once the end marker has arrived, so the
    // loop ends without a count.
    while (auto p = positions->take()) {
      accounts.push_back(p->account);
    }
    EXPECT_EQ(accounts, (std::vector<std::string>{"DU111", "DU222"}));
    // An end marker finishes the answer without an error; an empty take() alone does not tell the
    // two endings apart.
    EXPECT_TRUE(positions->finished());
    EXPECT_FALSE(positions->error());
  }
  EXPECT_EQ(cancel.get_future().get(), (std::vector<std::string>{"64", "1"}));
}

// With a receiver, each item is handed over on the reader thread as it
// arrives and nothing is queued; the owner only learns how the answer ended.
TEST(ClientSubscription, ReceiverGetsEachItemOnTheReaderThreadAndTheOwnerHowItEnded) {
  // The same two items are delivered in both rounds; only the ending differs, so the items must
  // arrive whether or not the answer is completed.
  for (const bool cut_short : {false, true}) {
    SCOPED_TRACE(cut_short ? "connection closed after the second item" : "end marker");
    LoopbackGateway gateway(session([&](GatewaySide& side) {
      side.read_message();  // positions
      for (const char* account : {"DU111", "DU222"}) {
        side.send(testing::position_message(account, "10", "100"));
      }
      if (cut_short) {
        side.close();
        return;
      }
      side.send(message({"62", "1"}));
      hold_until_client_leaves(side);
    }));
    Result<Client> client = Client::connect(gateway.address(), 7, quick_settings());
    ASSERT_TRUE(client) << client.error().message;
    std::vector<std::string> accounts;
    bool on_caller_thread = false;
    const auto caller = std::this_thread::get_id();
    // The receiver writes to `accounts` and `on_caller_thread` from the reader thread without a
    // lock. The test may read them only after wait_for_end() has returned, when no more items can
    // come.
    auto positions = client->positions([&](Position&& position) {
      on_caller_thread = on_caller_thread || std::this_thread::get_id() == caller;
      accounts.push_back(std::move(position.account));
    });
    ASSERT_TRUE(positions);
    positions->wait_for_end();
    EXPECT_EQ(accounts, (std::vector<std::string>{"DU111", "DU222"}));
    EXPECT_FALSE(on_caller_thread);
    // Both items went to the receiver, so there is nothing left to take, whichever way the answer
    // ended.
    EXPECT_FALSE(positions->take());
    if (cut_short) {
      ASSERT_TRUE(positions->error());
      EXPECT_EQ(positions->error()->kind, ErrorKind::Disconnected);
    } else {
      EXPECT_FALSE(positions->error());
    }
  }
}

TEST(ClientSubscription, AccountSummaryEndsOnErrorForItsId) {
  std::promise<std::vector<std::string>> request;
  LoopbackGateway gateway(session([&](GatewaySide& side) {
    std::vector<std::string> fields = side.read_message();
    request.set_value(fields);
    // The client picks the id, so the script reads it from the request and echoes it; a reply with
    // another id would not belong to this subscription.
    const std::string req_id = fields.at(2);
    side.send(message({"63", "1", req_id, "DU111", "NetLiquidation", "100.5", "USD"}));
    // A farm notice for the request is informational and does not end it.
    side.send(message({"4", "2", req_id, "2104", "farm OK", ""}));
    side.send(message({"4", "2", req_id, "321", "Error validating request", ""}));
    hold_until_client_leaves(side);
  }));
  Result<Client> client = Client::connect(gateway.address(), 7, quick_settings());
  ASSERT_TRUE(client) << client.error().message;
  auto summary = client->account_summary("All", {"NetLiquidation", "$LEDGER:ALL"});
  ASSERT_TRUE(summary);
  auto first = summary->take();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->value, "100.5");
  // The notice with code 2104 was passed over and 321 ended the answer, so the second take() is
  // empty and error() tells why.
  EXPECT_FALSE(summary->take());
  ASSERT_TRUE(summary->error());
  EXPECT_EQ(summary->error()->kind, ErrorKind::Gateway);
  EXPECT_EQ(summary->error()->code, 321);
  EXPECT_EQ(summary->error()->message, "TWS error 321: Error validating request");
  const auto fields = request.get_future().get();
  EXPECT_EQ(fields.at(0), "62");
  EXPECT_EQ(fields.at(3), "All");
  // The tags are given as a list but travel as one field, joined with commas.
  EXPECT_EQ(fields.at(4), "NetLiquidation,$LEDGER:ALL");
}

TEST(ClientSubscription, ConnectionDropEndsEverySubscriptionAndBlockedTake) {
  std::promise<void> requests_seen;
  LoopbackGateway gateway(session([&](GatewaySide& side) {
    // The pnl request has its id at index 1, while the account summary request above has it at
    // index 2.
    const std::string pnl_id = side.read_message().at(1);
    side.read_message();  // positions
    // Set only after both requests have been read, so the reset below cannot overtake the
    // positions request.
    requests_seen.set_value();
    side.send(message({"94", pnl_id, "5.5", "1", "2"}));
    side.reset();
  }));
  Result<Client> client = Client::connect(gateway.address(), 7, quick_settings());
  ASSERT_TRUE(client) << client.error().message;
  // The order stream sends nothing, so it must exist before the gateway's
  // reset, which follows the positions request.
  auto updates = client->order_updates();
  auto pnl = client->pnl("DU111");
  auto positions = client->positions();
  ASSERT_TRUE(pnl && positions && updates);
  requests_seen.get_future().get();
  // The item sent before the reset is still handed out; only the take() after it finds the
  // subscription ended.
  auto first = pnl->take();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->dailyPnL, 5.5);
  EXPECT_FALSE(pnl->take());
  EXPECT_FALSE(positions->take());
  while (updates->take()) {
    // the session's farm notice may still be queued
  }
  // The loss reaches all three kinds alike: one that had received an item, one that was still
  // waiting for its first, and the order stream.
  for (auto error : {pnl->error(), positions->error(), updates->error()}) {
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, ErrorKind::Disconnected);
  }
  EXPECT_FALSE(client->is_connected());
  // On a lost connection a new request fails at once with Disconnected and does not hand out a
  // subscription.
  const auto again = client->positions();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, ErrorKind::Disconnected);
}

TEST(ClientSubscription, ReleasingTheClientReturnsBlockedTakes) {
  // After the opening this gateway stays silent, so a take() can return only because the client
  // goes away.
  LoopbackGateway gateway(session(hold_until_client_leaves));
  // Held by pointer so that the client can be destroyed in mid-test while its subscriptions live
  // on.
  auto client = std::make_unique<Client>(*Client::connect(gateway.address(), 7, quick_settings()));
  auto pnl = client->pnl("DU111");
  auto updates = client->order_updates();
  ASSERT_TRUE(pnl && updates);
  // These futures are declared after the subscriptions they use: a future from std::async waits
  // for its task when destroyed, so the tasks end before `pnl` and `updates` go.
  auto blocked = std::async(std::launch::async, [&] { return pnl->take(); });
  auto blocked_updates = std::async(std::launch::async, [&] {
    while (updates->take()) {
      // the session's farm notice may come first
    }
    return updates->finished();
  });
  // Makes sure that the take() is really waiting; otherwise its return after the reset would prove
  // nothing.
  EXPECT_EQ(blocked.wait_for(100ms), std::future_status::timeout);
  client.reset();
  ASSERT_EQ(blocked.wait_for(2s), std::future_status::ready);
  // Releasing the client ends the wait with an empty result, not with an item.
  EXPECT_FALSE(blocked.get());
  ASSERT_EQ(blocked_updates.wait_for(2s), std::future_status::ready);
  EXPECT_TRUE(blocked_updates.get());
}

TEST(ClientSubscription, OrderUpdatesCarryStatusesErrorsAndNotices) {
  LoopbackGateway gateway(session([](GatewaySide& side) {
    side.read_message();  // all open orders
    // One status message answers the listing and also goes to the order stream, so both
    // subscriptions are expected to deliver it.
    side.send(message(
        {"3", "12", "Submitted", "0", "100", "0", "555", "0", "0", "7", "", testing::kMaxDouble}));
    side.send(message({"53", "1"}));
    side.send(message({"4", "2", "12", "202", "Order Canceled", ""}));
    side.send(message({"4", "2", "-1", "2158", "Sec-def farm OK", ""}));
    hold_until_client_leaves(side);
  }));
  Result<Client> client = Client::connect(gateway.address(), 7, quick_settings());
  ASSERT_TRUE(client) << client.error().message;
  // Opened before the listing is requested, because that request sets the script going; a stream
  // opened later could miss the status.
  auto updates = client->order_updates();
  auto listing = client->all_open_orders();
  ASSERT_TRUE(updates && listing);
  auto item = listing->take();
  ASSERT_TRUE(item);
  EXPECT_EQ(std::get<OrderStatus>(*item).status, "Submitted");
  EXPECT_FALSE(listing->take());  // end marker
  EXPECT_FALSE(listing->error());

  // The waits on this stream have a limit because it does not end by itself here: a plain take()
  // would hang if a message went missing.
  auto status = updates->take_for(2s);
  // The session's opening notice may have reached the stream first.
  if (status && std::holds_alternative<Notice>(*status)) {
    EXPECT_EQ(std::get<Notice>(*status).code, 2104);
    status = updates->take_for(2s);
  }
  ASSERT_TRUE(status);
  EXPECT_EQ(std::get<OrderStatus>(*status).orderId, 12);
  auto cancelled = updates->take_for(2s);
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(std::get<Notice>(*cancelled).code, 202);
  auto notice = updates->take_for(2s);
  ASSERT_TRUE(notice);
  EXPECT_EQ(std::get<Notice>(*notice).code, 2158);
  // try_take() does not wait. The listing's end marker closed only the listing, so the stream is
  // empty but not finished, and the cancelled order has not ended it either.
  EXPECT_FALSE(updates->try_take());
  EXPECT_FALSE(updates->finished());
  EXPECT_TRUE(client->is_connected());
}

TEST(ClientSubscription, ReleaseCancelsStreamingAndSummaryRequests) {
  std::promise<std::vector<std::vector<std::string>>> seen;
  LoopbackGateway gateway(session([&](GatewaySide& side) {
    std::vector<std::vector<std::string>> messages;
    // Four messages are expected in this order: the pnl request, the summary request, the pnl
    // cancel and the summary cancel.
    for (int i = 0; i < 4; ++i) {
      messages.push_back(side.read_message());
    }
    seen.set_value(messages);
    hold_until_client_leaves(side);
  }));
  Result<Client> client = Client::connect(gateway.address(), 7, quick_settings());
  ASSERT_TRUE(client) << client.error().message;
  {
    auto pnl = client->pnl("DU111");
    auto summary = client->account_summary("All", {"NetLiquidation"});
    ASSERT_TRUE(pnl && summary);
    // Sends the pnl cancel now, ahead of the summary's, which follows when the block ends. A
    // released subscription gives no more items.
    pnl->release();
    EXPECT_FALSE(pnl->take());
  }
  const auto messages = seen.get_future().get();
  ASSERT_EQ(messages.size(), 4u);
  const std::string pnl_id = messages[0].at(1);
  const std::string summary_id = messages[1].at(2);
  // Each request needs its own id, since answers, errors and cancels are matched by it.
  EXPECT_NE(pnl_id, summary_id);
  EXPECT_EQ(messages[0], (std::vector<std::string>{"92", pnl_id, "DU111", ""}));
  EXPECT_EQ(messages[2], (std::vector<std::string>{"93", pnl_id}));
  EXPECT_EQ(messages[3], (std::vector<std::string>{"63", "1", summary_id}));
}

TEST(ClientSubscription, SecondPositionsRequestWaitsForTheFirstRelease) {
  std::promise<std::vector<std::vector<std::string>>> seen;
  LoopbackGateway gateway(session([&](GatewaySide& side) {
    std::vector<std::vector<std::string>> messages;
    // Three reads cover request, cancel and second request. The cancel sent when the second
    // subscription is dropped comes after them and is not part of the comparison.
    for (int i = 0; i < 3; ++i) {
      messages.push_back(side.read_message());
    }
    seen.set_value(messages);
    hold_until_client_leaves(side);
  }));
  Result<Client> client = Client::connect(gateway.address(), 7, quick_settings());
  ASSERT_TRUE(client) << client.error().message;
  auto first = client->positions();
  ASSERT_TRUE(first);
  // A positions request carries no id, so the client holds the second one back until the first is
  // released. The call blocks, and therefore runs on another thread.
  auto second = std::async(std::launch::async, [&] { return client->positions(); });
  // Still waiting after 100 ms, although nothing but the first subscription stands in its way.
  EXPECT_EQ(second.wait_for(100ms), std::future_status::timeout);
  first->release();
  ASSERT_EQ(second.wait_for(2s), std::future_status::ready);
  EXPECT_TRUE(second.get());
  using Fields = std::vector<std::string>;
  // The order is the point: "64" lies between the two "61" messages, so the requests never overlap
  // on the connection.
  EXPECT_EQ(seen.get_future().get(),
            (std::vector<Fields>{Fields{"61", "1"}, Fields{"64", "1"}, Fields{"61", "1"}}));
}

TEST(ClientSession, AsksForManagedAccountsWhenTheGatewayDidNotSendThem) {
  std::promise<std::vector<std::string>> request;
  LoopbackGateway gateway([&](GatewaySide& side) {
    // This script leaves out open_session() and sends only the order id, which is enough for
    // connect to succeed without an account list.
    side.accept_session(176);
    side.send(message({"9", "1", "1"}));
    request.set_value(side.read_message());
    side.send(message({"15", "1", "U9"}));
    hold_until_client_leaves(side);
  });
  Result<Client> client = Client::connect(gateway.address(), 7, quick_settings());
  ASSERT_TRUE(client) << client.error().message;
  // With no list at hand the client sends a request of its own and waits for the answer; in the
  // handshake test the list had already come with the opening.
  const auto accounts = client->managed_accounts();
  ASSERT_TRUE(accounts) << accounts.error().message;
  EXPECT_EQ(*accounts, std::vector<std::string>{"U9"});
  EXPECT_EQ(request.get_future().get(), (std::vector<std::string>{"17", "1"}));
}

TEST(ClientSession, UnreadableMessageIsReportedAndTheSessionGoesOn) {
  LoopbackGateway gateway(session([](GatewaySide& side) {
    const std::string pnl_id = side.read_message().at(1);
    // The unreadable message goes first, so the pnl item after it arrives only if the reader
    // carries on.
    side.send(message({"3", "12", "Submitted", "not-a-number"}));
    side.send(message({"94", pnl_id, "1.5", testing::kMaxDouble, testing::kMaxDouble}));
    hold_until_client_leaves(side);
  }));
  Result<Client> client = Client::connect(gateway.address(), 7, quick_settings());
  ASSERT_TRUE(client) << client.error().message;
  // The pnl request sets the script going, so the order stream has to exist before it in order to
  // receive the report.
  auto updates = client->order_updates();
  auto pnl = client->pnl("DU111");
  ASSERT_TRUE(updates && pnl);
  auto update = pnl->take_for(2s);
  ASSERT_TRUE(update);
  // The largest double marks a figure the gateway did not give; it becomes an empty value, not a
  // huge number.
  EXPECT_EQ(update->unrealizedPnL, std::nullopt);
  std::optional<Notice> report;
  // Runs until a full second passes without an item. The client's own report has code 0, which
  // sets it apart from the gateway's notices, and it is copied because `item` lives for one round
  // only.
  while (auto item = updates->take_for(1s)) {
    if (auto* notice = std::get_if<Notice>(&*item); notice && notice->code == 0) {
      report = *notice;
    }
  }
  ASSERT_TRUE(report);
  EXPECT_NE(report->message.find("unreadable order status message"), std::string::npos)
      << report->message;
  EXPECT_TRUE(client->is_connected());
}

TEST(ClientSubscription, SilentGatewayEndsOneShotRequestWithTimeout) {
  LoopbackGateway gateway(session(hold_until_client_leaves));
  Settings settings = quick_settings();
  // Shortened so that the test waits 200 ms for the answer that does not come.
  settings.answer_timeout = 200ms;
  Result<Client> client = Client::connect(gateway.address(), 7, settings);
  ASSERT_TRUE(client) << client.error().message;
  auto positions = client->positions();
  // Sending the request succeeded, so positions() returns a subscription; the timeout shows up
  // only when an item is taken.
  ASSERT_TRUE(positions);
  EXPECT_FALSE(positions->take());
  ASSERT_TRUE(positions->error());
  EXPECT_EQ(positions->error()->kind, ErrorKind::Timeout);
}

Contract apple() {
  Contract contract;
  contract.symbol = "AAPL";
  contract.secType = "STK";
  contract.exchange = "SMART";
  contract.currency = "USD";
  return contract;
}

// Used with apple() by the order tests. Setting more fields in either may change the placed
// message, whose field count and positions are checked below.
Order buy_limit() {
  Order order;
  order.action = "BUY";
  order.totalQuantity = 10;
  order.orderType = "LMT";
  order.lmtPrice = 150.5;
  order.tif = "DAY";
  return order;
}

TEST(ClientOrders, OrderSubscriptionSeesItsOwnOrderAndEndsOnARefusal) {
  std::promise<std::vector<std::string>> placed;
  LoopbackGateway gateway(session([&](GatewaySide& side) {
    placed.set_value(side.read_message());
    // The status for order 13 comes first on purpose: the subscription for order 12 must skip it,
    // and the first item taken below is the one for 12.
    side.send(message(
        {"3", "13", "Submitted", "0", "1", "0", "556", "0", "0", "7", "", testing::kMaxDouble}));
    side.send(message({"3", "12", "PreSubmitted", "0", "10", "0", "555", "0", "0", "7", "",
                       testing::kMaxDouble}));
    side.send(message({"4", "2", "12", "399", "Order Message: held until the open", ""}));
    side.send(message({"4", "2", "12", "201", "Order rejected - reason:no permissions", ""}));
    hold_until_client_leaves(side);
  }));
  Result<Client> client = Client::connect(gateway.address(), 7, quick_settings());
  ASSERT_TRUE(client) << client.error().message;
  auto order = client->place_order(12, apple(), buy_limit());
  ASSERT_TRUE(order);
  const std::vector<std::string> fields = placed.get_future().get();
  EXPECT_EQ(fields.size(), 118u);
  EXPECT_EQ(fields.at(27), "1");  // transmitted

  auto status = order->take_for(2s);
  ASSERT_TRUE(status);
  EXPECT_EQ(std::get<OrderStatus>(*status).orderId, 12);
  auto warning = order->take_for(2s);
  ASSERT_TRUE(warning);
  EXPECT_EQ(std::get<Notice>(*warning).code, 399);  // a warning leaves the order alive
  auto refusal = order->take_for(2s);
  ASSERT_TRUE(refusal);
  // The refusal is seen twice: first as a notice with the gateway's own words, then, once the
  // items are used up, as the error with "TWS error 201: " in front.
  EXPECT_EQ(std::get<Notice>(*refusal).message, "Order rejected - reason:no permissions");
  EXPECT_FALSE(order->take_for(2s));
  ASSERT_TRUE(order->error());
  EXPECT_EQ(order->error()->kind, ErrorKind::Gateway);
  EXPECT_EQ(order->error()->code, 201);
  EXPECT_EQ(order->error()->message, "TWS error 201: Order rejected - reason:no permissions");
}

TEST(ClientOrders, CancelEndsWithTheOrderCancelledNotice) {
  std::promise<std::vector<std::string>> cancel;
  LoopbackGateway gateway(session([&](GatewaySide& side) {
    cancel.set_value(side.read_message());
    // The "Cancelled" status does not end the answer by itself; the notice with code 202 after it
    // does, so both can be taken.
    side.send(message(
        {"3", "12", "Cancelled", "0", "10", "0", "555", "0", "0", "7", "", testing::kMaxDouble}));
    side.send(message({"4", "2", "12", "202", "Order Canceled - reason:", ""}));
    hold_until_client_leaves(side);
  }));
  Result<Client> client = Client::connect(gateway.address(), 7, quick_settings());
  ASSERT_TRUE(client) << client.error().message;
  auto answers = client->cancel_order(12);
  ASSERT_TRUE(answers);
  EXPECT_EQ(cancel.get_future().get(), (std::vector<std::string>{"4", "12", "", "", "2147483647"}));
  auto status = answers->take_for(2s);
  ASSERT_TRUE(status);
  EXPECT_EQ(std::get<OrderStatus>(*status).status, "Cancelled");
  auto notice = answers->take_for(2s);
  ASSERT_TRUE(notice);
  EXPECT_EQ(std::get<Notice>(*notice).code, 202);
  EXPECT_FALSE(answers->take_for(2s));
  // After a cancel request, 202 is the expected outcome and the answer ends without an error,
  // unlike the 201 refusal of a placed order.
  EXPECT_FALSE(answers->error());
}

TEST(ClientOrders, PreviewRefusedByTheGatewayIsAnError) {
  std::promise<std::vector<std::string>> placed;
  LoopbackGateway gateway(session([&](GatewaySide& side) {
    placed.set_value(side.read_message());
    side.send(message({"4", "2", "5", "201", "Order rejected - reason:margin", ""}));
    hold_until_client_leaves(side);
  }));
  Result<Client> client = Client::connect(gateway.address(), 7, quick_settings());
  ASSERT_TRUE(client) << client.error().message;
  // Unlike place_order(), this waits for the outcome and returns it directly, so a refusal makes
  // the result itself an error and there is no subscription to read.
  auto preview = client->preview_order(5, apple(), buy_limit());
  ASSERT_FALSE(preview);
  EXPECT_EQ(preview.error().code, 201);
  const std::vector<std::string> fields = placed.get_future().get();
  EXPECT_EQ(fields.at(84), "1");  // the what-if flag
}

TEST(ClientLookups, MatchingSymbolsIsOneAnswerAndUnknownContractsAreErrors) {
  LoopbackGateway gateway(session([&](GatewaySide& side) {
    const std::vector<std::string> search = side.read_message();
    // The "2" after the id counts the matches. In each match the five contract fields are followed
    // by a count of derivative types: "1" and then "OPT" for AAPL, "0" for APPX. A wrong count
    // would shift every field after it.
    side.send(message({"79",   search.at(1), "2",   "265598",    "AAPL", "STK", "NASDAQ",
                       "USD",  "1",          "OPT", "APPLE INC", "",     "8",   "APPX",
                       "IOPT", "SBF",        "EUR", "0",         "",     ""}));
    const std::vector<std::string> details = side.read_message();
    // The id is at index 2 in this request, not at index 1 as in the symbol search.
    side.send(message({"4", "2", details.at(2), "200",
                       "No security definition has been found for the request", ""}));
    hold_until_client_leaves(side);
  }));
  Result<Client> client = Client::connect(gateway.address(), 7, quick_settings());
  ASSERT_TRUE(client) << client.error().message;
  auto found = client->matching_symbols("app");
  ASSERT_TRUE(found) << found.error().message;
  ASSERT_EQ(found->size(), 2u);
  EXPECT_EQ((*found)[0].contract.description, "APPLE INC");
  EXPECT_EQ((*found)[0].derivativeSecTypes, (std::vector<std::string>{"OPT"}));
  EXPECT_EQ((*found)[1].contract.secType, "IOPT");
  // The lookup returns a subscription even for an unknown contract; error 200 ends it before the
  // first item.
  auto details = client->contract_details(apple());
  ASSERT_TRUE(details);
  EXPECT_FALSE(details->take());
  ASSERT_TRUE(details->error());
  EXPECT_EQ(details->error()->code, 200);
}

// Margin figures arrive as text and the commissions as numbers. Empty text, text that is not a
// number and the largest double all give an empty figure, so a missing value is not mistaken for
// zero, while "-12" is read as -12.0.
TEST(OrderPreview, FiguresReadFromTheOrderState) {
  OrderState state;
  state.initMarginBefore = "1000.5";
  state.maintMarginBefore = "";
  state.equityWithLoanBefore = "1.7976931348623157E308";
  state.initMarginChange = "-12";
  state.maintMarginChange = "n/a";
  state.commission = 1.25;
  state.maxCommission = kUnsetDouble;
  const OrderPreview preview = preview_of(state);
  EXPECT_EQ(preview.initMarginBefore, 1000.5);
  EXPECT_FALSE(preview.maintMarginBefore);
  EXPECT_FALSE(preview.equityWithLoanBefore);
  EXPECT_EQ(preview.initMarginChange, -12.0);
  EXPECT_FALSE(preview.maintMarginChange);
  EXPECT_EQ(preview.commission, 1.25);
  EXPECT_FALSE(preview.maxCommission);
}

}  // namespace
}  // namespace tws
