/*
 * Checks how the client opens the platform's push stream, collects the first messages, and then
 * hands the socket to a reader thread that turns messages into events. A small WebSocket server in
 * the same process plays the platform, its script deciding what is sent and when; for TLS a
 * sandbox process does. `connect_push_stream` comes first and returns the socket, tracking id and
 * collected state; `start_event_stream` takes that socket over. An ACCOUNTS message starts a short
 * second phase, and without one collection lasts for the whole window unless the server closes.
 */
#include "dxtrade/push/push_connection.hpp"

#include <gtest/gtest.h>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdlib>
#include <future>
#include <thread>

#include "net/test_server.hpp"
#include "sandbox_process.hpp"

namespace quorvane {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Socket = websocket::stream<tcp::socket&>;

// Each id is 36 characters long, which is the 36 put in front of it in the frames below.
constexpr const char* kTrackingA = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
constexpr const char* kTrackingB = "11111111-2222-3333-4444-555555555555";

// Puts the length in bytes and a bar before the text: `{}` becomes `2|{}`.
std::string framed(const std::string& json) {
  return std::to_string(json.size()) + "|" + json;
}

// The id is pasted into the JSON without escaping, so it must hold no quotes or backslashes.
std::string accounts_frame(const std::string& id) {
  return framed(R"({"type":"ACCOUNTS","body":{"currentAccount":{"id":")" + id +
                R"(","paperMoney":true},"availableAccounts":[{"id":")" + id +
                R"(","paperMoney":true}]}})");
}

std::string positions_frame(const std::string& account) {
  return framed(R"({"type":"POSITIONS","accountId":")" + account +
                R"(","body":[{"uid":"p1","quantity":5}]})");
}

// A push server that runs `script` on each accepted connection.
class PushServer {
 public:
  // The handler reads the upgrade request itself and passes it to `accept`, so the script starts
  // on an open WebSocket. A script that should keep the connection open ends in `wait_for_client`.
  // What a script captures by reference has to be declared before the server.
  explicit PushServer(std::function<void(Socket&)> script)
      : server_([script = std::move(script)](tcp::socket& socket, int) {
          beast::flat_buffer buffer;
          http::request<http::string_body> request;
          http::read(socket, buffer, request);
          Socket ws(socket);
          ws.accept(request);
          script(ws);
        }) {}

  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }

 private:
  testing::LoopbackServer server_;
};

void send_text(Socket& ws, const std::string& text) {
  ws.write(boost::asio::buffer(text));
}

// Waits for the client to go away, whatever it sends first.
void wait_for_client(Socket& ws) {
  // Reading also lets Beast answer the client's close frame. The overload with an error code ends
  // the loop on a close or a broken connection, where the other one would throw.
  beast::flat_buffer buffer;
  beast::error_code error;
  while (!error) {
    ws.read(buffer, error);
    buffer.clear();
  }
}

// The window is five times the second phase, so the elapsed time tells which of the two ended
// collection. The reader's 100 ms timeout makes idle events come quickly.
PushSettings short_settings() {
  PushSettings settings;
  settings.collection_window = 1500ms;
  settings.after_accounts = 300ms;
  settings.reader_read_timeout = 100ms;
  return settings;
}

std::chrono::milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

TEST(PushUrl, BuildsTheConnectorAddressHostAndHeaders) {
  const std::string query =
      "/client/connector?X-Atmosphere-tracking-id=0&X-Atmosphere-Framework=2.3.2-javascript"
      "&X-Atmosphere-Transport=websocket&X-Atmosphere-TrackMessageSize=true"
      "&Content-Type=text%2Fx-gwt-rpc%3B+charset%3DUTF-8&X-atmo-protocol=true"
      "&sessionState=dx-new&guest-mode=false";
  struct Case {
    std::string base_url;
    std::string url;
    std::string host;
  };
  // `https` becomes `wss` and `http` becomes `ws`; an address without a scheme stays as it is. The
  // base path is kept in the URL but cut from the host value, which keeps a port.
  const std::vector<Case> cases = {
      {"https://trade.example:8443", "wss://trade.example:8443" + query, "trade.example:8443"},
      {"http://127.0.0.1:8080/platform", "ws://127.0.0.1:8080/platform" + query, "127.0.0.1:8080"},
      {"trade.example/x", "trade.example/x" + query, "trade.example"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(push_stream_url(c.base_url), c.url);
    EXPECT_EQ(push_host_value(c.base_url), c.host);
  }
  EXPECT_EQ(push_upgrade_headers("https://t.example", "a=b"),
            (HeaderList{{"Host", "t.example"},
                        {"Cookie", "a=b"},
                        {"Origin", "https://t.example"},
                        {"Connection", "Upgrade"},
                        {"Upgrade", "websocket"},
                        {"Sec-WebSocket-Version", "13"}}));
}

// At least 300 ms shows that the second phase was waited out, and less than 1200 ms that the 1500
// ms window was not. The positions message sent 100 ms into that phase is still applied, as its
// account is the current one by then.
TEST(PushConnection, AccountsEndsCollectionAfterTheSecondPhase) {
  PushServer server([](Socket& ws) {
    send_text(ws, std::string("36|") + kTrackingA + "|60000|X|");
    send_text(ws, accounts_frame("A1"));
    std::this_thread::sleep_for(100ms);
    // Inside the second phase: applied, but its tracking id does not replace A.
    send_text(ws, std::string(kTrackingB) + "|" + positions_frame("A1"));
    wait_for_client(ws);
  });
  const auto start = Clock::now();
  auto push = connect_push_stream(server.base_url(), "c=1", short_settings());
  ASSERT_TRUE(push.ok()) << push.error().display();
  const auto elapsed = since(start);
  EXPECT_GE(elapsed, 300ms);
  EXPECT_LT(elapsed, 1200ms);
  EXPECT_EQ(push->tracking_id, kTrackingA);
  EXPECT_EQ(push->state.connection_status, "Connected");
  ASSERT_TRUE(push->state.current_account.has_value());
  EXPECT_EQ(push->state.current_account->id, "A1");
  EXPECT_EQ(push->state.positions.size(), 1u);
}

// Before ACCOUNTS a later id replaces an earlier one; after it an id fills an empty place. If none
// is announced the result is an empty string and the connection still succeeds.
TEST(PushConnection, TrackingIdRules) {
  struct Case {
    std::string name;
    std::vector<std::string> before_accounts;
    std::vector<std::string> after_accounts;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"the later of phase one wins",
       {std::string("36|") + kTrackingA, std::string("36|") + kTrackingB},
       {},
       kTrackingB},
      {"phase two fills an empty one", {}, {std::string("36|") + kTrackingB}, kTrackingB},
      {"none announced", {}, {}, ""},
  };
  for (const auto& c : cases) {
    PushServer server([&](Socket& ws) {
      for (const auto& frame : c.before_accounts) {
        send_text(ws, frame);
      }
      send_text(ws, accounts_frame("A1"));
      for (const auto& frame : c.after_accounts) {
        send_text(ws, frame);
      }
      wait_for_client(ws);
    });
    auto push = connect_push_stream(server.base_url(), "", short_settings());
    ASSERT_TRUE(push.ok()) << c.name;
    EXPECT_EQ(push->tracking_id, c.expected) << c.name;
  }
}

// No ACCOUNTS message arrives, so there is no second phase, and the server then stays silent with
// the connection open. Returning between 400 and 1000 ms shows that the window ends the wait
// without further traffic.
TEST(PushConnection, SilentServerEndsAtTheWindowNotTheReadTimeout) {
  PushServer server([](Socket& ws) {
    send_text(ws, positions_frame("A1"));
    wait_for_client(ws);
  });
  PushSettings settings = short_settings();
  settings.collection_window = 400ms;
  const auto start = Clock::now();
  auto push = connect_push_stream(server.base_url(), "", settings);
  ASSERT_TRUE(push.ok());
  const auto elapsed = since(start);
  EXPECT_GE(elapsed, 400ms);
  EXPECT_LT(elapsed, 1000ms);
  EXPECT_FALSE(push->state.current_account.has_value());
  EXPECT_EQ(push->state.connection_status, "Connected");
}

// A close ends collection well before the 1500 ms window and still counts as success, with what
// was received so far.
TEST(PushConnection, ServerClosingDuringCollectionStillConnects) {
  PushServer server([](Socket& ws) {
    send_text(ws, positions_frame("A1"));
    ws.close(websocket::close_code::normal);
  });
  const auto start = Clock::now();
  auto push = connect_push_stream(server.base_url(), "", short_settings());
  ASSERT_TRUE(push.ok());
  EXPECT_LT(since(start), 1000ms);
  EXPECT_EQ(push->state.connection_status, "Connected");
  // Without a current account the positions wait for it.
  EXPECT_EQ(push->state.buffered_positions.count("A1"), 1u);
}

// The inner block destroys the server, leaving an address where it no longer listens. In the
// second attempt a line break in the cookie makes the request invalid, and the message shows that
// building it failed.
TEST(PushConnection, UnreachableServerIsAWebSocketError) {
  std::string base_url;
  {
    PushServer closed([](Socket&) {});
    base_url = closed.base_url();
  }
  auto push = connect_push_stream(base_url, "", short_settings());
  ASSERT_FALSE(push.ok());
  EXPECT_EQ(push.error().kind(), BrokerError::Kind::WebSocket);
  auto bad = connect_push_stream("http://127.0.0.1:1", "a=b\nc", short_settings());
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(bad.error().message().starts_with("Failed to build WS request: "));
}

// Restores an environment variable when the test ends.
class ScopedVariable {
 public:
  // The old value is copied before `set` runs, because the pointer from `getenv` may not survive a
  // change to the variable. If there was none, `old_` stays empty and the destructor removes the
  // variable again.
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    set(value);
  }
  ~ScopedVariable() { set(old_); }

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PushConnection, WssVerifiesTheServerAgainstTheTrustStore) {
  auto sandbox = testing::SandboxProcess::start(nlohmann::json::object(),
                                                testing::SandboxProcess::Transport::Tls);
  ASSERT_TRUE(sandbox);
  {
    // Both variables are removed so that a trust store set from outside cannot affect this
    // attempt; they are restored at the end of the block, before the sandbox's own CA file is set.
    ScopedVariable no_file("SSL_CERT_FILE", std::nullopt);
    ScopedVariable no_dir("SSL_CERT_DIR", std::nullopt);
    auto untrusted = connect_push_stream(sandbox->base_url(), "", short_settings());
    ASSERT_FALSE(untrusted.ok());
    EXPECT_NE(untrusted.error().message().find("certificate verify failed"), std::string::npos)
        << untrusted.error().message();
  }
  // Trusted, the exchange gets as far as the platform, which wants a session.
  ScopedVariable ca("SSL_CERT_FILE", sandbox->ca_file().string());
  for (const std::string& base_url :
       {sandbox->base_url(), "https://localhost:" + std::to_string(sandbox->port())}) {
    auto trusted = connect_push_stream(base_url, "", short_settings());
    ASSERT_FALSE(trusted.ok()) << base_url;
    EXPECT_EQ(trusted.error().message().substr(0, 15), "HTTP error: 401") << base_url;
  }
}

TEST(PushReader, SendsEventsAndIdleAndClosesTheChannelWhenTheServerCloses) {
  // Holds back the positions message until the reader has started; otherwise the collection phase
  // could take it and no event would come of it.
  std::promise<void> go_on;
  auto go_on_signal = go_on.get_future().share();
  PushServer server([&](Socket& ws) {
    send_text(ws, accounts_frame("A1"));
    go_on_signal.wait();
    send_text(ws, positions_frame("A1"));
    // Longer than two read timeouts of 100 ms, so at least one idle event falls before the close.
    std::this_thread::sleep_for(250ms);
    ws.close(websocket::close_code::normal);
  });
  PushSettings settings = short_settings();
  settings.after_accounts = 50ms;
  auto push = connect_push_stream(server.base_url(), "", settings);
  ASSERT_TRUE(push.ok());
  auto stream = start_event_stream(std::move(push->socket), settings);
  ASSERT_TRUE(stream.ok());
  go_on.set_value();
  std::vector<std::size_t> kinds;
  for (;;) {
    auto taken = stream->events.take_for(5s);
    ASSERT_NE(taken.status, TakeStatus::TimedOut);
    if (taken.status == TakeStatus::Closed) {
      break;
    }
    kinds.push_back(taken.value->index());
  }
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.front(), BrokerEvent(event::Positions{}).index());
  const auto idle = BrokerEvent(event::Idle{}).index();
  EXPECT_GE(std::count(kinds.begin(), kinds.end(), idle), 1);
  stream->thread.join();
}

TEST(PushReader, DroppedReceiverEndsTheThreadWithACloseFrameWithoutStatus) {
  std::promise<websocket::close_reason> closed;
  PushServer server([&](Socket& ws) {
    send_text(ws, accounts_frame("A1"));
    wait_for_client(ws);
    closed.set_value(ws.reason());
  });
  PushSettings settings = short_settings();
  settings.after_accounts = 50ms;
  auto push = connect_push_stream(server.base_url(), "", settings);
  ASSERT_TRUE(push.ok());
  auto stream = start_event_stream(std::move(push->socket), settings);
  ASSERT_TRUE(stream.ok());
  // The thread is moved out first so it can still be joined once the receiver is gone. The join
  // returns only if the reader notices the dropped receiver by itself.
  DetachedThread thread = std::move(stream->thread);
  { auto dropped = std::move(stream->events); }
  thread.join();
  auto reason = closed.get_future();
  // The bounded wait keeps the test from blocking here if the server never sees the client leave.
  // `none` is the code for a close frame that carries no status.
  ASSERT_EQ(reason.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(reason.get().code, websocket::close_code::none);
}

}  // namespace
}  // namespace quorvane
