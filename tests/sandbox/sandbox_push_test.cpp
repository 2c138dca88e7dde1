/*
 * Tests the push connector of a sandbox child process over real loopback sockets. Each test merges
 * its changes into the default scenario, starts its own sandbox with it, logs in over HTTP and
 * opens push connections with the cookie from that login. What arrives is collected while a client
 * runs, so a test waits for a number of frames or a span of time before it looks at them. Two
 * helpers then cut the frames into length-prefixed messages, one to compare types and grouping,
 * the other to find a message whose body is checked. HTTP requests made on the same session show
 * how its push connections react.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>

#include "dxtrade/scenario.hpp"
#include "sandbox_process.hpp"
#include "test_clients.hpp"

namespace quorvane::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Builds the sandbox's scenario from the built-in one. The edits to the first instrument and the
// first quote come before the patch, so a change that names "instruments" or "quotes" replaces
// them.
json document_with(const json& changes) {
  json dxtrade = sandbox::dxtrade::default_scenario();
  // Text outside ASCII, so that byte and UTF-16 counts differ.
  dxtrade["instruments"][0]["description"] =
      "Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale \xe2\x82\xac";
  // The first character takes four bytes in UTF-8 but a surrogate pair in UTF-16, so this symbol
  // is 10 bytes, 8 UTF-16 units and 7 code points. A length prefix that counts code points is
  // therefore wrong here too.
  dxtrade["quotes"][0]["symbol"] = "\xf0\x9f\x9a\x80ROCKET";
  // A merge patch joins objects key by key, replaces arrays whole and removes keys set to null.
  // {"push": {"heartbeat_interval_ms": 150}} changes that one setting and leaves the rest of
  // "push" alone.
  dxtrade.merge_patch(changes);
  return {{"dxtrade", dxtrade}};
}

// A logged-in session with its push connection.
struct PushSetup {
  // Declared first so that it is destroyed last: the HTTP connection goes away before the process
  // it talks to is stopped. Null when the sandbox did not start.
  std::unique_ptr<SandboxProcess> sandbox;
  std::unique_ptr<TestHttpConnection> web;
  WebSession session;

  // Each call opens another connection with the same cookie, so one test can compare the first and
  // second connection of a session. It dereferences the sandbox, so check that for null first.
  std::unique_ptr<TestPushClient> connect(const std::string& target = connector_target()) {
    return std::make_unique<TestPushClient>(sandbox->port(), target,
                                            HeaderList{{"Cookie", session.cookie}});
  }
};

// When the sandbox does not come up, the result has a null sandbox, no HTTP connection and an
// empty session. That is why the tests assert on setup.sandbox before anything else.
PushSetup set_up(const json& changes = json::object()) {
  PushSetup setup;
  setup.sandbox = SandboxProcess::start(document_with(changes));
  if (setup.sandbox) {
    setup.web = std::make_unique<TestHttpConnection>(setup.sandbox->port());
    setup.session = log_in(*setup.web);
  }
  return setup;
}

// The message types of each frame after the handshake, cut by length prefix.
std::vector<std::vector<std::string>> frame_types(const std::vector<TestFrame>& frames) {
  std::vector<std::vector<std::string>> types;
  // Starts at 1 because frame 0 is the handshake, which carries no JSON message.
  for (std::size_t i = 1; i < frames.size(); ++i) {
    // Heartbeats come by the clock and can fall between any two frames, so they are left out to
    // keep the comparison independent of timing.
    if (frames[i].data == "1|X") {
      continue;
    }
    auto messages = cut_length_prefixed(frames[i].data);
    EXPECT_TRUE(messages.has_value()) << frames[i].data;
    std::vector<std::string> in_frame;
    // A frame that does not cut cleanly fails the test above but still adds an empty entry, so the
    // frames after it keep their places in the result.
    for (const auto& message : messages.value_or(std::vector<std::string>{})) {
      in_frame.push_back(json::parse(message).at("type"));
    }
    types.push_back(in_frame);
  }
  return types;
}

// Returns the earliest message of the given type, or nothing. It searches every frame it is given,
// the handshake included, so to look at later pushes pass in only the later frames.
std::optional<json> first_message(const std::vector<TestFrame>& frames, const std::string& type) {
  for (const auto& frame : frames) {
    for (const auto& message :
         cut_length_prefixed(frame.data).value_or(std::vector<std::string>{})) {
      // Parses without exceptions because some payloads are not JSON: a heartbeat "1|X" cuts
      // cleanly into "X", and the handshake into its id and settings. Both come back as discarded
      // values and are passed over.
      auto parsed = json::parse(message, nullptr, false);
      if (parsed.is_object() && parsed.value("type", "") == type) {
        return parsed;
      }
    }
  }
  return std::nullopt;
}

using Types = std::vector<std::vector<std::string>>;

// The short heartbeat interval lets the test see heartbeats soon. Eight frames are the handshake
// and seven message frames; the extra 400 ms leave room for heartbeats at about 150 and 300 ms.
TEST(SandboxPush, HandshakeThenInitialMessagesThenHeartbeats) {
  auto setup = set_up({{"push", {{"heartbeat_interval_ms", 150}}}});
  ASSERT_TRUE(setup.sandbox);
  auto push = setup.connect();
  ASSERT_EQ(push->upgrade_status(), 101u);
  push->run_until_frames(8, 5s);
  push->run_for(400ms);
  const auto& frames = push->frames();
  ASSERT_GE(frames.size(), 8u);
  std::smatch match;
  // The third part of the handshake is the configured heartbeat interval, so 150 here must match
  // the scenario change above.
  ASSERT_TRUE(
      std::regex_match(frames[0].data, match, std::regex(R"((\d+)\|([0-9a-f-]{36})\|150\|X\|)")))
      << frames[0].data;
  // The prefix counts what follows the first bar. A 36-character id with "|150|X|" makes 43, so
  // the frame is 46 characters: 46 - 2 digits - 1 bar = 43.
  EXPECT_EQ(std::stoul(match[1]), frames[0].data.size() - match[1].length() - 1);

  // By default each message has a frame of its own, except the quotes, which share one.
  Types expected = {{"ACCOUNTS"},
                    {"ZARO_DEFAULT_BROKERAGE_ROUTING"},
                    {"INSTRUMENTS"},
                    {"ACCOUNT_METRICS"},
                    {"POSITIONS"},
                    {"ORDERS"},
                    {"QUOTE", "QUOTE", "QUOTE"}};
  EXPECT_EQ(frame_types(frames), expected);
  std::size_t heartbeats = 0;
  for (const auto& frame : frames) {
    heartbeats += frame.data == "1|X" ? 1 : 0;
    EXPECT_TRUE(frame.text);
  }
  EXPECT_GE(heartbeats, 2u);

  auto accounts = first_message(frames, "ACCOUNTS");
  ASSERT_TRUE(accounts);
  EXPECT_EQ((*accounts)["accountId"], "DXP-1001");
  EXPECT_EQ((*accounts)["body"]["currentAccount"]["id"], "DXP-1001");
  EXPECT_EQ((*accounts)["body"]["availableAccounts"].size(), 3u);
  EXPECT_FALSE((*accounts)["body"]["currentAccount"].contains("orders"));
  auto instruments = first_message(frames, "INSTRUMENTS");
  ASSERT_TRUE(instruments);
  // This text is 24 bytes but 18 UTF-16 units, so a prefix counted in bytes would not let the
  // message be cut out.
  EXPECT_EQ((*instruments)["body"][0]["description"],
            "Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale \xe2\x82\xac");
  auto routes = first_message(frames, "ZARO_DEFAULT_BROKERAGE_ROUTING");
  ASSERT_TRUE(routes);
  EXPECT_EQ((*routes)["body"]["defaultRoutes"]["DXP-1001"]["STOCK"], "SMART");
  // The second account has no default route at first; the user settings test below relies on this
  // when it adds one.
  EXPECT_FALSE((*routes)["body"]["defaultRoutes"].contains("DXP-1002"));
  auto orders = first_message(frames, "ORDERS");
  ASSERT_TRUE(orders);
  EXPECT_EQ((*orders)["accountId"], "DXP-1001");
  EXPECT_EQ((*orders)["body"][0]["legs"][0]["instrument"], "TSLA");
}

// Six messages in pairs fill three frames. With quotes_in_one_frame off, the three quotes follow
// the same limit and split into two and one, which with the handshake makes the six frames waited
// for.
TEST(SandboxPush, MessagesPerFrameBatchesTheOtherMessages) {
  auto setup = set_up({{"push", {{"messages_per_frame", 2}, {"quotes_in_one_frame", false}}}});
  ASSERT_TRUE(setup.sandbox);
  auto push = setup.connect();
  push->run_until_frames(6, 5s);
  Types expected = {{"ACCOUNTS", "ZARO_DEFAULT_BROKERAGE_ROUTING"},
                    {"INSTRUMENTS", "ACCOUNT_METRICS"},
                    {"POSITIONS", "ORDERS"},
                    {"QUOTE", "QUOTE"},
                    {"QUOTE"}};
  EXPECT_EQ(frame_types(push->frames()), expected);
}

// With just the transport parameter in the query, the first frame is already the bare JSON of the
// first message, so it is parsed whole instead of being cut by a prefix.
TEST(SandboxPush, WithoutAtmosphereQueryThereIsNoHandshakeOrPrefix) {
  auto setup = set_up();
  ASSERT_TRUE(setup.sandbox);
  auto push = setup.connect("/client/connector?X-Atmosphere-Transport=websocket");
  push->run_until_frames(1, 5s);
  ASSERT_FALSE(push->frames().empty());
  auto first = json::parse(push->frames()[0].data, nullptr, false);
  ASSERT_TRUE(first.is_object()) << push->frames()[0].data;
  EXPECT_EQ(first["type"], "ACCOUNTS");
}

TEST(SandboxPush, UpgradeNeedsALoggedInSession) {
  auto setup = set_up({{"http_faults", {{"push_connector", {{"status", 403}, {"times", 1}}}}}});
  ASSERT_TRUE(setup.sandbox);
  // The fault applies once, so this connection uses it up and the next one, with the same cookie,
  // is upgraded. The order of the two lines matters.
  EXPECT_EQ(setup.connect()->upgrade_status(), 403u);
  EXPECT_EQ(setup.connect()->upgrade_status(), 101u);
  TestPushClient anonymous(setup.sandbox->port(), connector_target(), {});
  EXPECT_EQ(anonymous.upgrade_status(), 401u);
  TestPushClient forged(setup.sandbox->port(), connector_target(), {{"Cookie", "DXTFID=forged"}});
  EXPECT_EQ(forged.upgrade_status(), 401u);
  auto log = setup.sandbox->request_log();
  ASSERT_FALSE(log.empty());
  // Refused upgrades are logged too, so the last entry is the forged one. Headers are logged as
  // [name, value] pairs.
  EXPECT_EQ(log.back()["path"], "/client/connector");
  EXPECT_NE(std::find(log.back()["headers"].begin(), log.back()["headers"].end(),
                      json::parse(R"(["Cookie","DXTFID=forged"])")),
            log.back()["headers"].end());
}

TEST(SandboxPush, SwitchPushesOnOpenConnectionAndNextConnectionStartsThere) {
  auto setup = set_up();
  ASSERT_TRUE(setup.sandbox);
  auto first = setup.connect();
  first->run_until_frames(8, 5s);
  std::size_t before = first->frames().size();
  auto reply = setup.web->request(
      "POST", "/api/accounts/switch?accountId=DXP-1002",
      {{"X-CSRF-Token", setup.session.csrf_token}, {"Cookie", setup.session.cookie}});
  ASSERT_EQ(reply.status, 200u);
  first->run_until_frames(before + 5, 5s);
  // Only frames after the switch are searched: the initial messages already hold an
  // ACCOUNT_METRICS, which first_message would return instead of the new one.
  std::vector<TestFrame> pushed(first->frames().begin() + static_cast<long>(before),
                                first->frames().end());
  auto switched = first_message(pushed, "ACCOUNT_SWITCHED");
  ASSERT_TRUE(switched);
  EXPECT_EQ((*switched)["body"]["accountId"], "DXP-1002");
  auto metrics = first_message(pushed, "ACCOUNT_METRICS");
  ASSERT_TRUE(metrics);
  EXPECT_EQ((*metrics)["accountId"], "DXP-1002");

  // The chosen account belongs to the session, so a new connection with the same cookie begins
  // with DXP-1002, which has no positions in the default scenario.
  auto second = setup.connect();
  second->run_until_frames(8, 5s);
  auto accounts = first_message(second->frames(), "ACCOUNTS");
  ASSERT_TRUE(accounts);
  EXPECT_EQ((*accounts)["body"]["currentAccount"]["id"], "DXP-1002");
  auto positions = first_message(second->frames(), "POSITIONS");
  ASSERT_TRUE(positions);
  EXPECT_EQ((*positions)["accountId"], "DXP-1002");
  EXPECT_EQ((*positions)["body"], json::array());
}

TEST(SandboxPush, RouteSetThroughUserSettingsReachesTheNextConnection) {
  auto setup = set_up();
  ASSERT_TRUE(setup.sandbox);
  // The setting's key joins the account and the asset class with a space, and both become keys
  // under defaultRoutes. It is sent before connecting because routes are part of the initial
  // messages, in the third frame.
  auto reply = setup.web->request("PUT", "/api/userSettings",
                                  {{"Content-Type", "application/json; charset=UTF-8"},
                                   {"X-CSRF-Token", setup.session.csrf_token},
                                   {"Cookie", setup.session.cookie}},
                                  R"({"settings":{"DEFAULT_ORDER_ROUTE_DXP-1002 STOCK":"ARCA"}})");
  ASSERT_EQ(reply.status, 200u);
  auto push = setup.connect();
  push->run_until_frames(3, 5s);
  auto routes = first_message(push->frames(), "ZARO_DEFAULT_BROKERAGE_ROUTING");
  ASSERT_TRUE(routes);
  EXPECT_EQ((*routes)["body"]["defaultRoutes"]["DXP-1002"]["STOCK"], "ARCA");
}

// Expected order: the handshake at 0, the three extra frames at 1 to 3, the six initial frames
// left without ACCOUNTS at 4 to 9, and the closing extra frame at 10.
TEST(SandboxPush, OmittedAccountsAndExtraFrames) {
  auto setup =
      set_up({{"push",
               {{"faults",
                 {{{"omit_accounts", true},
                   {"frames_before",
                    {"garbage{",
                     {{"binary_hex", "00ff"}},
                     {{"message", {{"type", "TRADE"}, {"body", json::array()}}}}}},
                   {"frames_after", {{{"text", "36|0f8c6d2e-3b1a-4c5d-9e7f-123456789abc"}}}}}}}}}});
  ASSERT_TRUE(setup.sandbox);
  auto push = setup.connect();
  push->run_until_frames(11, 5s);
  const auto& frames = push->frames();
  ASSERT_GE(frames.size(), 11u);
  EXPECT_EQ(frames[1].data, "garbage{");
  EXPECT_FALSE(frames[2].text);
  // The length is given because the first byte is NUL, where a plain C string would end.
  EXPECT_EQ(frames[2].data, std::string("\x00\xff", 2));
  // A "message" entry gets its length prefix from the sandbox, while a "text" entry goes out as
  // written. The keys are in alphabetical order, as the JSON library stores them, and the text is
  // 26 characters long.
  EXPECT_EQ(frames[3].data, R"(26|{"body":[],"type":"TRADE"})");
  EXPECT_EQ(cut_length_prefixed(frames[4].data).value_or(std::vector<std::string>{}).size(), 1u);
  EXPECT_EQ(json::parse(cut_length_prefixed(frames[4].data)->at(0))["type"],
            "ZARO_DEFAULT_BROKERAGE_ROUTING");
  EXPECT_FALSE(first_message(frames, "ACCOUNTS"));
  EXPECT_EQ(frames[10].data, "36|0f8c6d2e-3b1a-4c5d-9e7f-123456789abc");
}

// Connections are numbered from 1. The first is watched well past the 200 ms limit and must still
// have received its ORDERS; the second stays open for 600 ms, three times that limit.
TEST(SandboxPush, CloseFaultEndsOnlyTheNamedConnections) {
  for (const char* mode : {"frame", "drop"}) {
    auto setup = set_up(
        {{"push",
          {{"faults", {{"connections", {1}}, {"close_after_ms", 200}, {"close_mode", mode}}}}}});
    ASSERT_TRUE(setup.sandbox);
    auto first = setup.connect();
    first->run_for(1500ms);
    EXPECT_TRUE(first->closed()) << mode;
    EXPECT_TRUE(first_message(first->frames(), "ORDERS")) << mode;
    auto second = setup.connect();
    second->run_for(600ms);
    EXPECT_FALSE(second->closed()) << mode;
  }
}

TEST(SandboxPush, DelaysHoldBackMessagesAndExtraFrames) {
  auto setup = set_up({{"push",
                        {{"faults",
                          {{"delays_ms", {{"ACCOUNTS", 1500}}},
                           {"frames_after",
                            {{{"message", {{"type", "SUMMARY"}, {"body", json::array()}}},
                              {"delay_ms", 800}}}}}}}}});
  ASSERT_TRUE(setup.sandbox);
  auto push = setup.connect();
  push->run_for(500ms);
  EXPECT_FALSE(first_message(push->frames(), "ACCOUNTS"));
  push->run_until_frames(8, 5s);
  EXPECT_TRUE(first_message(push->frames(), "ACCOUNTS"));
  // SUMMARY's 800 ms are shorter than the 1500 ms ACCOUNTS is held, yet it is still absent here:
  // its delay does not run from the moment of connecting.
  EXPECT_FALSE(first_message(push->frames(), "SUMMARY"));
  push->run_until_frames(9, 5s);
  EXPECT_TRUE(first_message(push->frames(), "SUMMARY"));
}

TEST(SandboxPush, LateMessageComesAfterAllOthers) {
  auto setup = set_up({{"push", {{"faults", {{"late_ms", {{"POSITIONS", 600}}}}}}}});
  ASSERT_TRUE(setup.sandbox);
  auto push = setup.connect();
  // Seven frames are the handshake and all initial frames but POSITIONS. The further 200 ms stay
  // below the 600 ms hold, so its absence shows that it is held back, not just slow.
  push->run_until_frames(7, 5s);
  push->run_for(200ms);
  EXPECT_TRUE(first_message(push->frames(), "ORDERS"));
  EXPECT_FALSE(first_message(push->frames(), "POSITIONS"));
  push->run_until_frames(8, 5s);
  Types expected = {
      {"ACCOUNTS"}, {"ZARO_DEFAULT_BROKERAGE_ROUTING"}, {"INSTRUMENTS"}, {"ACCOUNT_METRICS"},
      {"ORDERS"},   {"QUOTE", "QUOTE", "QUOTE"},        {"POSITIONS"}};
  EXPECT_EQ(frame_types(push->frames()), expected);
}

}  // namespace
}  // namespace quorvane::testing

namespace quorvane::testing {
namespace {

TEST(SandboxPush, RequestPushesGoOnlyToTheRequestingSessionAfterTheReply) {
  auto setup = set_up();
  ASSERT_TRUE(setup.sandbox);
  TestHttpConnection other_web(setup.sandbox->port());
  const WebSession other = log_in(other_web);
  auto mine = setup.connect();
  TestPushClient theirs(setup.sandbox->port(), connector_target(),
                        HeaderList{{"Cookie", other.cookie}});
  mine->run_until_frames(8, 5s);
  theirs.run_until_frames(8, 5s);
  // Both connections have taken in their initial messages by now, so frames beyond these counts
  // were caused by the order.
  const std::size_t mine_before = mine->frames().size();
  const std::size_t theirs_before = theirs.frames().size();

  const std::string order =
      R"({"accountId":"DXP-1001","directExchange":false,"legs":[{"positionEffect":"OPENING",)"
      R"("ratioQuantity":1,"symbol":"MSFT"}],"orderSide":"BUY","orderType":"MARKET",)"
      R"("quantity":3,"requestId":"gwt-uid-1234-x","timeInForce":"DAY"})";
  auto reply = setup.web->request(
      "POST", "/api/orders/single",
      {{"X-CSRF-Token", setup.session.csrf_token}, {"Cookie", setup.session.cookie}}, order);
  ASSERT_EQ(reply.status, 200u) << reply.body;
  EXPECT_EQ(json::parse(reply.body),
            json::parse(R"({"orderId":700001,"requestId":"gwt-uid-1234-x"})"));
  mine->run_until_frames(mine_before + 1, 5s);
  // Gives a push to the wrong session time to arrive; without this wait the count comparison at
  // the end would prove nothing.
  theirs.run_for(300ms);

  std::vector<TestFrame> pushed(mine->frames().begin() + static_cast<long>(mine_before),
                                mine->frames().end());
  auto orders = first_message(pushed, "ORDERS");
  ASSERT_TRUE(orders);
  EXPECT_EQ((*orders)["accountId"], "DXP-1001");
  // The account starts with two orders, and the push carries the full list with the new one last,
  // at index 2.
  ASSERT_EQ((*orders)["body"].size(), 3u);
  const json& placed = (*orders)["body"][2];
  EXPECT_EQ(placed["orderId"], 700001);
  EXPECT_EQ(placed["status"], "WORKING");
  EXPECT_EQ(placed["clientOrderId"], "gwt-uid-1234-x");
  EXPECT_EQ(placed["legs"][0]["instrument"], "MSFT");
  // Compares all frames, so a heartbeat within the wait would fail this as well.
  EXPECT_EQ(theirs.frames().size(), theirs_before);
}

}  // namespace
}  // namespace quorvane::testing
