// The sandbox gateway over real loopback sockets: the start-up a real
// gateway performs, the answers to requests, the request log and the fault
// switches.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "gateway_fixture.hpp"

namespace quorvane::sandbox::tws {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::ReadOutcome;
using testing::RunningGateway;
using testing::WireClient;
using Fields = std::vector<std::string>;

// The scenario most tests here start from. Its values reappear literally in the expected messages,
// so a change here means changing those too. The two accounts show which answers span accounts,
// the ledger has one currency beside BASE, and the three pnl rows of one account are successive
// updates, 200 ms apart.
json base_scenario() {
  return json::parse(R"({
    "server_version": 193,
    "connection_time": "20250425 15:23:54 EST",
    "next_valid_id": 42,
    "accounts": ["DU111", "U222"],
    "positions": [
      {"account": "DU111", "con_id": 1, "symbol": "AAPL", "position": 10, "average_cost": 2},
      {"account": "U222", "con_id": 2, "symbol": "MSFT", "position": -5, "average_cost": 3}
    ],
    "account_summary": [
      {"account": "DU111", "tag": "NetLiquidation", "value": "100.5", "currency": "USD"},
      {"account": "DU111", "tag": "Cushion", "value": "0.9", "currency": ""}
    ],
    "ledger": [
      {"account": "DU111", "tag": "UnrealizedPnL", "value": "1", "currency": "EUR"},
      {"account": "DU111", "tag": "UnrealizedPnL", "value": "2", "currency": "BASE"}
    ],
    "pnl": [
      {"account": "DU111", "daily": 1, "unrealized": 2, "realized": 3},
      {"account": "DU111", "daily": 4, "unrealized": 5, "realized": 6},
      {"account": "DU111", "daily": 7, "unrealized": 8, "realized": 9}
    ],
    "pnl_interval_ms": 200
  })");
}

// Sets the whole "faults" object and leaves the rest of the base scenario, so a faulty gateway
// otherwise answers as a normal one.
json with_faults(const json& faults) {
  json scenario = base_scenario();
  scenario["faults"] = faults;
  return scenario;
}

// Throws instead of asserting, since it has to return a client and there is none to return after a
// failed connect. GoogleTest reports the exception as a failure of the running test.
WireClient connect_to(const RunningGateway& gateway) {
  boost::system::error_code error;
  auto client = WireClient::connect(gateway.port(), error);
  if (!client) {
    throw std::runtime_error("connect failed: " + error.message());
  }
  // A WireClient can be moved but not copied, so it has to be moved out of the optional.
  return std::move(*client);
}

// Reads one message with the default wait of three seconds. A timeout or a closed connection is
// recorded as a failure but does not stop the test. Callers that ignore the result use it to step
// over a message.
Fields next_fields(WireClient& client) {
  Fields fields;
  EXPECT_EQ(client.read_frame(fields), ReadOutcome::Frame);
  return fields;
}

// Handshake and start-API, reading the gateway's start-up messages.
WireClient started_client(const RunningGateway& gateway, int client_id = 7) {
  // Leaves the connection ready for requests, with nothing unread, so the next frame a test reads
  // is the answer to its own request.
  WireClient client = connect_to(gateway);
  client.send_handshake();
  next_fields(client);
  client.send_start_api(client_id);
  // Five messages: the account list, the next valid order id and three farm notices. If the
  // gateway sends more or fewer at start-up, this count must follow, or every later read is off.
  for (int i = 0; i < 5; ++i) {
    next_fields(client);
  }
  return client;
}

TEST(GatewaySession, StartsUpLikeARealGateway) {
  RunningGateway gateway(base_scenario());
  WireClient client = connect_to(gateway);
  client.send_handshake();
  // The handshake reply is the one message without a leading message id: just the agreed version
  // and the connection time.
  EXPECT_EQ(next_fields(client), (Fields{"193", "20250425 15:23:54 EST"}));
  client.send_start_api(7);
  EXPECT_EQ(next_fields(client), (Fields{"15", "1", "DU111,U222"}));
  EXPECT_EQ(next_fields(client), (Fields{"9", "1", "42"}));
  // Farm notices travel as error messages (id 4). The -1 stands where a request id would be, as no
  // request caused them.
  EXPECT_EQ(next_fields(client),
            (Fields{"4", "2", "-1", "2104", "Market data farm connection is OK:usfarm", ""}));
  EXPECT_EQ(next_fields(client),
            (Fields{"4", "2", "-1", "2106", "HMDS data farm connection is OK:ushmds", ""}));
  EXPECT_EQ(next_fields(client),
            (Fields{"4", "2", "-1", "2158", "Sec-def data farm connection is OK:secdefnj", ""}));
}

// The agreed version is the lower of the gateway's version and the top of the client's range,
// provided both sides speak it. For 193 with v100..176 that is 176; for 187 with v100..193 it is
// 187.
TEST(GatewaySession, AgreesOnTheHighestVersionBothSpeak) {
  struct Case {
    int gateway;
    const char* range;
    std::optional<std::string> agreed;
  };
  // The last two cases fail for opposite reasons: 176 lies below the client's minimum of 187,
  // while the client's top of 120 lies below 145, the lowest server version a scenario may have.
  const Case cases[] = {{193, "v100..193", "193"},
                        {193, "v100..176", "176"},
                        {187, "v100..193", "187"},
                        {176, "v187..193", std::nullopt},
                        {193, "v100..120", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    json scenario = base_scenario();
    scenario["server_version"] = c.gateway;
    RunningGateway gateway(scenario);
    WireClient client = connect_to(gateway);
    client.send_handshake(c.range);
    Fields fields;
    const ReadOutcome outcome = client.read_frame(fields);
    if (c.agreed) {
      ASSERT_EQ(outcome, ReadOutcome::Frame);
      EXPECT_EQ(fields.at(0), *c.agreed);
    } else {
      // Without a common version the connection ends with no message before it.
      EXPECT_EQ(outcome, ReadOutcome::Closed);
    }
  }
}

// Message ids are counted separately for each direction. A client's 61 asks for positions; from
// the gateway, 61 is one position and 62 the end of the list. A client's 62 is a different
// request, for the account summary.
TEST(GatewaySession, SendsPositionsOfEveryAccountThenTheEnd) {
  RunningGateway gateway(base_scenario());
  WireClient client = started_client(gateway);
  client.send_fields({"61", "1"});
  const Fields first = next_fields(client);
  const Fields second = next_fields(client);
  ASSERT_EQ(first.size(), 16u);
  EXPECT_EQ(first.at(2), "DU111");
  EXPECT_EQ(first.at(4), "AAPL");
  ASSERT_EQ(second.size(), 16u);
  EXPECT_EQ(second.at(2), "U222");
  EXPECT_EQ(second.at(14), "-5");
  EXPECT_EQ(next_fields(client), (Fields{"62", "1"}));
}

// A listing longer than the gateway encodes in one turn of its I/O thread
// (64 KB) goes out over several turns: it still arrives whole and in order before its
// end, and a request made meanwhile is answered too (between the turns or
// after them, as the bytes happen to arrive).
TEST(GatewaySession, LongListingArrivesWholeAndInOrderAcrossTurns) {
  json scenario = base_scenario();
  scenario["positions"] = json::array();
  constexpr int kPositions = 3000;  // about 200 KB
  for (int id = 1; id <= kPositions; ++id) {
    scenario["positions"].push_back({{"account", "DU111"},
                                     {"con_id", id},
                                     {"symbol", "S"},
                                     {"position", id},
                                     {"average_cost", 1}});
  }
  RunningGateway gateway(scenario);
  WireClient client = started_client(gateway);
  client.send_fields({"61", "1"});
  // Sent straight after the first request without reading anything, so that it can reach the
  // gateway while the listing is still going out.
  client.send_fields({"8", "1", "1"});
  // Contract ids run from 1 without gaps, so comparing each with this counter catches a lost,
  // repeated or misplaced position.
  int next_con_id = 1;
  bool next_id_answered = false;
  for (;;) {
    const Fields fields = next_fields(client);
    // Ends the test when a read brings nothing; otherwise the loop would go on waiting for an end
    // message.
    ASSERT_FALSE(fields.empty());
    // The answer to the second request may stand between any two positions, so it is noted and
    // kept out of the order check.
    if (fields.at(0) == "9") {
      next_id_answered = true;
      continue;
    }
    if (fields.at(0) == "62") {
      break;
    }
    ASSERT_EQ(fields.at(0), "61");
    ASSERT_EQ(fields.at(3), std::to_string(next_con_id));
    ++next_con_id;
  }
  // The counter is one past the last id seen: 3001 after 3000 positions.
  EXPECT_EQ(next_con_id, kPositions + 1);
  // If the answer did not come within the listing, it has to be the next message after the end.
  if (!next_id_answered) {
    EXPECT_EQ(next_fields(client).at(0), "9");
  }
}

// A plain tag picks its row from account_summary. $LEDGER:ALL gives the ledger rows of every
// currency, $LEDGER:EUR those of one, and $LEDGER alone the BASE rows. A tag the scenario lacks
// gives no rows, just the end of the answer.
TEST(GatewaySession, AccountSummarySendsRequestedTagsAndLedgerCurrencies) {
  struct Case {
    std::string tags;
    std::vector<std::string> values;  // tag=value@currency, in order
  };
  const Case cases[] = {
      {"NetLiquidation,$LEDGER:ALL",
       {"NetLiquidation=100.5@USD", "UnrealizedPnL=1@EUR", "UnrealizedPnL=2@BASE"}},
      {"Cushion,$LEDGER", {"Cushion=0.9@", "UnrealizedPnL=2@BASE"}},
      {"$LEDGER:EUR", {"UnrealizedPnL=1@EUR"}},
      {"BuyingPower", {}},
  };
  RunningGateway gateway(base_scenario());
  WireClient client = started_client(gateway);
  int request_id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tags);
    // Every case uses a new request id, starting at 101, because all of them run on one connection
    // and none is cancelled.
    client.send_fields({"62", "1", std::to_string(++request_id), "All", c.tags});
    std::vector<std::string> received;
    // Stops at the first message that is not a summary row. That message is consumed here, so the
    // next case starts with its own answer.
    for (Fields fields = next_fields(client); fields.size() > 0 && fields[0] == "63";
         fields = next_fields(client)) {
      ASSERT_EQ(fields.size(), 7u);
      EXPECT_EQ(fields[2], std::to_string(request_id));
      EXPECT_EQ(fields[3], "DU111");
      // Joins tag, value and currency for comparison; an empty currency leaves a bare "@" at the
      // end, as in "Cushion=0.9@".
      received.push_back(fields[4] + "=" + fields[5] + "@" + fields[6]);
    }
    EXPECT_EQ(received, c.values);
  }
}

// The first row comes at once and the next after the interval of 200 ms, so a wait of 50 ms in
// between must find nothing.
TEST(GatewaySession, PnLUpdatesArriveAtTheIntervalUntilCancelled) {
  RunningGateway gateway(base_scenario());
  WireClient client = started_client(gateway);
  client.send_fields({"92", "5", "DU111", ""});
  EXPECT_EQ(next_fields(client), (Fields{"94", "5", "1", "2", "3"}));
  Fields fields;
  EXPECT_EQ(client.read_frame(fields, 50ms), ReadOutcome::Timeout);
  EXPECT_EQ(next_fields(client), (Fields{"94", "5", "4", "5", "6"}));
  client.send_fields({"93", "5"});
  // The third row, 7, 8, 9, is still unsent and would be due within 200 ms. A silence of 500 ms,
  // more than two intervals, shows that the cancel worked.
  EXPECT_EQ(client.read_frame(fields, 500ms), ReadOutcome::Timeout);
}

TEST(GatewaySession, RequestLogHoldsEveryMessageWithItsFields) {
  RunningGateway gateway(base_scenario());
  WireClient client = started_client(gateway);
  client.send_fields({"17", "1"});
  next_fields(client);
  // An unknown message gets no answer and leaves the connection usable. The known request after it
  // is there to be waited for: once its answer is read, the unknown one has been handled as well
  // and the log can be checked.
  client.send_fields({"12345", "odd", "fields"});
  client.send_fields({"17", "1"});
  next_fields(client);
  const std::vector<json> log = gateway.logged_requests();
  // Handshake, start-API, two requests for the accounts and the unknown message; the handshake is
  // logged although it is not an ordinary message.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0]["request"], "handshake");
  EXPECT_EQ(log[0]["fields"], json({"v100..193"}));
  EXPECT_EQ(log[1]["request"], "start_api");
  EXPECT_EQ(log[1]["fields"], json({"71", "2", "7", ""}));
  EXPECT_EQ(log[2]["request"], "managed_accounts");
  EXPECT_EQ(log[3]["request"], "unknown");
  EXPECT_EQ(log[3]["fields"], json({"12345", "odd", "fields"}));
  for (const json& entry : log) {
    EXPECT_EQ(entry["server"], "tws");
    EXPECT_EQ(entry["connection"], 1);
  }
}

// A configured error takes the place of the normal answer: the second error follows the first with
// no rows or end message in between. It carries the request's id when the request has one, here
// 77, and -1 for positions, which has none.
TEST(GatewaySession, ScenarioErrorAnswersTheRequestWithItsId) {
  json scenario = base_scenario();
  scenario["errors"] = json::parse(
      R"([{"request": "account_summary", "code": 321, "message": "Error validating request"},
          {"request": "positions", "code": 10089, "message": "No permissions"}])");
  RunningGateway gateway(scenario);
  WireClient client = started_client(gateway);
  client.send_fields({"62", "1", "77", "All", "NetLiquidation"});
  EXPECT_EQ(next_fields(client), (Fields{"4", "2", "77", "321", "Error validating request", ""}));
  client.send_fields({"61", "1"});
  EXPECT_EQ(next_fields(client), (Fields{"4", "2", "-1", "10089", "No permissions", ""}));
}

// The gateway still reports a port number, but connecting to it is refused by the system, before
// any handshake.
TEST(GatewayFaults, RefuseLeavesThePortClosedToClients) {
  RunningGateway gateway(with_faults({{"refuse", true}}));
  boost::system::error_code error;
  EXPECT_FALSE(WireClient::connect(gateway.port(), error).has_value());
  EXPECT_EQ(error, boost::asio::error::connection_refused);
}

// Tells the two ways of ending a TCP connection apart: a reset reaches the client as an error, a
// close as an orderly end of the stream. In neither case does a version reply come first.
TEST(GatewayFaults, HandshakeIsResetOrClosed) {
  const std::pair<const char*, ReadOutcome> cases[] = {{"reset", ReadOutcome::Reset},
                                                       {"close", ReadOutcome::Closed}};
  for (const auto& [fault, outcome] : cases) {
    SCOPED_TRACE(fault);
    RunningGateway gateway(with_faults({{"handshake", fault}}));
    WireClient client = connect_to(gateway);
    client.send_handshake();
    Fields fields;
    EXPECT_EQ(client.read_frame(fields), outcome);
  }
}

TEST(GatewayFaults, DuplicateClientIdGetsError326ThenTheConnectionCloses) {
  RunningGateway gateway(with_faults({{"client_ids_in_use", {9}}}));
  // Must stay alive through the loop, as its open connection is what keeps id 7 taken. Id 9 is
  // taken by the scenario alone, with no client behind it.
  WireClient first = started_client(gateway, 7);
  for (int client_id : {7, 9}) {
    SCOPED_TRACE(client_id);
    WireClient second = connect_to(gateway);
    // The handshake still succeeds for a duplicate, because the client id is not known to the
    // gateway until start-API.
    second.send_handshake();
    next_fields(second);
    second.send_start_api(client_id);
    EXPECT_EQ(next_fields(second),
              (Fields{"4", "2", "-1", "326",
                      "Unable to connect as the client id is already in use. Retry with a "
                      "unique client id.",
                      ""}));
    Fields fields;
    EXPECT_EQ(second.read_frame(fields), ReadOutcome::Closed);
  }
}

TEST(GatewayFaults, ClientIdIsFreeAgainAfterItsConnectionCloses) {
  RunningGateway gateway(base_scenario());
  { WireClient first = started_client(gateway, 7); }
  // The gateway notices the closed socket on its own thread; allow it a moment.
  Fields fields;
  // At most 50 tries with 20 ms between them, so about one second. Each needs a new connection,
  // since a refused client id closes the one it came on.
  for (int attempt = 0; attempt < 50; ++attempt) {
    WireClient again = connect_to(gateway);
    again.send_handshake();
    next_fields(again);
    again.send_start_api(7);
    // Either answer is a frame: the account list (15) when the id is free, or error 326 (4) while
    // it is still taken.
    ASSERT_EQ(again.read_frame(fields), ReadOutcome::Frame);
    if (fields.at(0) == "15") {
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(fields.at(0), "15");
}

// Each gateway falls silent one step later than the one before, and everything up to that step
// still works. The connection stays open, so the client sees a timeout and not a close.
TEST(GatewayFaults, StopAnsweringAtEachPoint) {
  RunningGateway at_handshake(with_faults({{"stop_answering", "handshake"}}));
  WireClient silent_handshake = connect_to(at_handshake);
  silent_handshake.send_handshake();
  Fields fields;
  EXPECT_EQ(silent_handshake.read_frame(fields, 300ms), ReadOutcome::Timeout);

  RunningGateway at_start(with_faults({{"stop_answering", "start_api"}}));
  WireClient silent_start = connect_to(at_start);
  silent_start.send_handshake();
  EXPECT_EQ(next_fields(silent_start).at(0), "193");
  silent_start.send_start_api(7);
  EXPECT_EQ(silent_start.read_frame(fields, 300ms), ReadOutcome::Timeout);

  RunningGateway at_requests(with_faults({{"stop_answering", "requests"}}));
  WireClient silent_requests = started_client(at_requests);
  silent_requests.send_fields({"61", "1"});
  EXPECT_EQ(silent_requests.read_frame(fields, 300ms), ReadOutcome::Timeout);
  // The request is logged even though it goes unanswered, so a test can still tell that it
  // arrived.
  EXPECT_EQ(at_requests.logged_requests().back()["request"], "positions");
}

// Each of these requests would normally bring more than one message: two positions and an end, two
// ledger rows and an end, or repeated pnl rows. The fault lets one item through and closes in
// place of the second.
TEST(GatewayFaults, DropDuringASubscriptionClosesAfterItsFirstItem) {
  struct Case {
    const char* request;
    Fields message;
    std::string first_item_id;
  };
  const Case cases[] = {{"positions", {"61", "1"}, "61"},
                        {"account_summary", {"62", "1", "3", "All", "$LEDGER:ALL"}, "63"},
                        {"pnl", {"92", "4", "DU111", ""}, "94"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    RunningGateway gateway(with_faults({{"drop_during", c.request}}));
    WireClient client = started_client(gateway);
    client.send_fields(c.message);
    EXPECT_EQ(next_fields(client).at(0), c.first_item_id);
    Fields fields;
    EXPECT_EQ(client.read_frame(fields), ReadOutcome::Closed);
  }
}

TEST(GatewayFaults, DropModeSaysHowTheConnectionEnds) {
  struct Case {
    const char* mode;
    ReadOutcome end;
  };
  // A message cut short reads as a close mid-frame; an oversized prefix
  // leaves the reader waiting for a body that never comes.
  const Case cases[] = {{"close", ReadOutcome::Closed},
                        {"reset", ReadOutcome::Reset},
                        {"truncate", ReadOutcome::Closed},
                        {"oversize", ReadOutcome::Timeout}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    RunningGateway gateway(with_faults({{"drop_during", "positions"}, {"drop_mode", c.mode}}));
    WireClient client = started_client(gateway);
    client.send_fields({"61", "1"});
    // The first item may or may not be read before a reset arrives.
    Fields fields;
    ReadOutcome outcome = ReadOutcome::Frame;
    // Three reads are enough to tell: an undisturbed listing is exactly two positions and the end,
    // so a gateway that did not drop would leave the outcome at Frame and fail the check.
    for (int frame = 0; frame < 3 && outcome == ReadOutcome::Frame; ++frame) {
      outcome = client.read_frame(fields, 300ms);
    }
    EXPECT_EQ(outcome, c.end);
  }
}

// Such a request has no first item to let through, so the connection closes with nothing sent at
// all.
TEST(GatewayFaults, DropDuringARequestAnsweredOnceClosesInsteadOfTheAnswer) {
  RunningGateway gateway(with_faults({{"drop_during", "matching_symbols"}}));
  WireClient client = started_client(gateway);
  client.send_fields({"81", "5", "AA"});
  Fields fields;
  EXPECT_EQ(client.read_frame(fields), ReadOutcome::Closed);
}

// A plain stock limit order at server version 193 as a client sends it:
// 118 fields, those not set left empty.
Fields limit_order_at_193(int order_id) {
  // The order id follows the message id directly, with no message version between them. The values
  // are positional, so each empty string holds the place of a field that is not set.
  Fields fields = {"3",   std::to_string(order_id),
                   "0",   "AAPL",
                   "STK", "",
                   "0",   "",
                   "",    "SMART",
                   "",    "USD",
                   "",    "",
                   "",    "",
                   "BUY", "10",
                   "LMT", "150.5",
                   "",    "DAY",
                   "",    "DU111",
                   "",    "0",
                   "",    "1"};
  // The list above has 28 fields; this adds 90 empty ones. The gateway checks the exact count, so
  // it has to change together with the server version of the base scenario.
  fields.resize(118);
  return fields;
}

// A new order is answered by three messages: the open order (5), then two status messages (3),
// PreSubmitted before Submitted. The cancel test below steps over the same three.
TEST(GatewayOrders, PlaceOrderOfTheRightLengthIsAcknowledged) {
  RunningGateway gateway(base_scenario());
  WireClient client = started_client(gateway);
  client.send_fields(limit_order_at_193(42));
  const Fields open_order = next_fields(client);
  EXPECT_EQ(open_order.at(0), "5");
  EXPECT_EQ(open_order.at(1), "42");
  const Fields pre_submitted = next_fields(client);
  EXPECT_EQ(pre_submitted.at(0), "3");
  EXPECT_EQ(pre_submitted.at(2), "PreSubmitted");
  EXPECT_EQ(next_fields(client).at(2), "Submitted");
}

// The wire format has no field names, so a wrong count is the sign that both sides disagree about
// the layout. The gateway answers with error 320 under id -1, not under the order's id, and ends
// the connection, hence a new gateway for each size.
TEST(GatewayOrders, PlaceOrderWithAFieldTooManyOrTooFewIsRefusedAndTheConnectionCloses) {
  for (const std::size_t size : {117u, 119u}) {
    SCOPED_TRACE(size);
    RunningGateway gateway(base_scenario());
    WireClient client = started_client(gateway);
    Fields order = limit_order_at_193(42);
    // One size drops the last empty field, the other adds one more, so the order's values are the
    // same in both cases.
    order.resize(size);
    client.send_fields(order);
    const Fields error = next_fields(client);
    ASSERT_EQ(error.size(), 6u);
    EXPECT_EQ(error.at(0), "4");
    EXPECT_EQ(error.at(2), "-1");
    EXPECT_EQ(error.at(3), "320");
    // Searching backwards from position 0 can match at the start alone, so this checks the
    // beginning of the text and leaves the detail after it open.
    EXPECT_EQ(error.at(4).rfind("Error reading request. Unable to parse data. placeOrder: ", 0), 0u)
        << error.at(4);
    Fields fields;
    EXPECT_EQ(client.read_frame(fields), ReadOutcome::Closed);
  }
}

TEST(GatewayOrders, CancelAnswersByTheOrdersState) {
  RunningGateway gateway(base_scenario());
  WireClient client = started_client(gateway);
  client.send_fields(limit_order_at_193(42));
  // Steps over the three messages that acknowledge the order, so the next read is the answer to
  // the cancel.
  for (int i = 0; i < 3; ++i) {
    next_fields(client);
  }
  client.send_fields({"4", "42", "", "", "2147483647"});
  // A successful cancel brings two messages, the new status and then error 202 under the order's
  // id, which here is a confirmation.
  EXPECT_EQ(next_fields(client).at(2), "Cancelled");
  EXPECT_EQ(next_fields(client), (Fields{"4", "2", "42", "202", "Order Canceled - reason:", ""}));
  // The same cancel again: the gateway still knows the order and names its state, unlike id 77
  // below, which was never placed and is reported as not found.
  client.send_fields({"4", "42", "", "", "2147483647"});
  EXPECT_EQ(next_fields(client),
            (Fields{"4", "2", "42", "10148",
                    "OrderId 42 that needs to be cancelled cannot be cancelled, state: "
                    "Cancelled.",
                    ""}));
  client.send_fields({"4", "77", "", "", "2147483647"});
  EXPECT_EQ(
      next_fields(client),
      (Fields{"4", "2", "77", "10147", "OrderId 77 that needs to be cancelled is not found.", ""}));
  client.send_fields({"4", "1", "77", ""});  // the layout of version 191 and before
  // Field 3 is the error code. This cancel has four fields where version 193 uses five, so it is
  // refused like an order of the wrong length.
  EXPECT_EQ(next_fields(client).at(3), "320");
}

// Checks the parser alone, with no gateway running. The version cases sit just outside both ends
// of the range 145 to 193, and a misspelled key is an error and not ignored, so a typing mistake
// in a scenario cannot pass unnoticed.
TEST(GatewayScenario, RejectsWhatItCannotServe) {
  struct Case {
    json tws;
    // A part of the expected message, looked up anywhere in the text, so the wording around it may
    // differ.
    std::string error;
  };
  const Case cases[] = {
      {{{"server_version", 144}}, "server_version must be between 145 and 193"},
      {{{"server_version", 194}}, "server_version must be between 145 and 193"},
      {{{"acounts", json::array()}}, "the tws object has an unknown key \"acounts\""},
      {{{"faults", {{"handshake", "hang"}}}}, "faults.handshake must be \"reset\" or \"close\""},
      {{{"faults", {{"drop_mode", "slow"}}}}, "faults.drop_mode must be \"close\""},
      {{{"positions", {{{"account", "DU1"}}}}}, "tws scenario:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tws.dump());
    auto parsed = parse_scenario(c.tws);
    ASSERT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error().message().find(c.error), std::string::npos)
        << parsed.error().message();
  }
}

// The built-in scenario has to pass the same parser as a written one. The DU account is the paper
// one, the U account the live one.
TEST(GatewayScenario, BuiltInScenarioHasPaperAndLiveAccounts) {
  auto parsed = parse_scenario(default_scenario());
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  EXPECT_EQ(parsed->accounts, (std::vector<std::string>{"DU1234567", "U7654321"}));
  EXPECT_EQ(parsed->notices.size(), 3u);
}

}  // namespace
}  // namespace quorvane::sandbox::tws
