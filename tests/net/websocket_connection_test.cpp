/*
 * Drives WebSocketConnection against a loopback server on a real socket, with Beast playing the
 * server side. In each test that uses a server, the handler runs on the server's thread and either
 * completes the upgrade through accept_upgrade or sends fixed text through answer_raw, while the
 * test body opens, reads and closes the client. Whatever a handler captures is declared before the
 * server, so the server's destructor joins its thread before that state is destroyed. A handler
 * that throws ends only its own connection.
 */
#include "net/websocket_connection.hpp"

#include <gtest/gtest.h>

#include <array>
#include <boost/asio/read.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "test_server.hpp"

namespace quorvane {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;
using namespace std::chrono_literals;
using Kind = WebSocketRead::Kind;

// Reads the upgrade request, lets the test look at it, then accepts.
websocket::stream<tcp::socket&> accept_upgrade(
    tcp::socket& socket, const std::function<void(const http::request<http::string_body>&)>& seen) {
  // The buffer is local, so bytes read past the request would be lost. That works because the
  // client has to wait for the upgrade answer before it sends frames.
  beast::flat_buffer buffer;
  http::request<http::string_body> request;
  http::read(socket, buffer, request);
  if (seen) {
    seen(request);
  }
  // The stream only refers to the socket, which belongs to the server loop, so the returned stream
  // must not outlive the handler call.
  websocket::stream<tcp::socket&> ws(socket);
  ws.accept(request);
  return ws;
}

std::string url_for(const testing::LoopbackServer& server, const std::string& path = "/ws") {
  return "ws://127.0.0.1:" + std::to_string(server.port()) + path;
}

// There is no Sec-WebSocket-Key here because open adds it. Host has to stay first: one test
// replaces it through headers.front(), and another checks the order on the wire.
HeaderList host_headers(const testing::LoopbackServer& server) {
  return {{"Host", "127.0.0.1:" + std::to_string(server.port())},
          {"Cookie", "a=b"},
          {"Origin", "http://127.0.0.1"},
          {"Connection", "Upgrade"},
          {"Upgrade", "websocket"},
          {"Sec-WebSocket-Version", "13"}};
}

// Reading is also what makes Beast answer the client's close frame. The close then surfaces as an
// error, which ends the loop, as does a dropped connection.
void drain_until_closed(websocket::stream<tcp::socket&>& ws) {
  beast::flat_buffer buffer;
  beast::error_code error;
  while (!error) {
    ws.read(buffer, error);
    // Beast appends each message to the buffer, so without this it would grow with every read.
    buffer.clear();
  }
}

TEST(WebSocketConnection, ConsecutiveHandshakesSendDistinctKeys) {
  std::mutex mutex;
  std::set<std::string> keys;
  testing::LoopbackServer server([&](tcp::socket& socket, int) {
    auto ws = accept_upgrade(socket, [&](const auto& request) {
      std::lock_guard lock(mutex);
      // The key is stored before the upgrade is answered, so once open has succeeded its key is
      // already in the set.
      keys.insert(std::string(request[http::field::sec_websocket_key]));
    });
    // The server takes one connection at a time, so the next handshake is served only after the
    // client's close has ended this drain.
    drain_until_closed(ws);
  });
  constexpr int kHandshakes = 64;
  for (int i = 0; i < kHandshakes; ++i) {
    auto connection = WebSocketConnection::open(url_for(server), host_headers(server));
    ASSERT_TRUE(connection.ok()) << connection.error().display();
    connection->close_without_status();
  }
  std::lock_guard lock(mutex);
  // A set drops duplicates, so a single repeated key would leave 63 entries and fail the test.
  EXPECT_EQ(keys.size(), static_cast<std::size_t>(kHandshakes));
}

TEST(WebSocketConnection, SendsHeadersExactlyInOrderAfterTheRequestLine) {
  std::vector<std::string> names;
  std::string target;
  testing::LoopbackServer server([&](tcp::socket& socket, int) {
    auto ws = accept_upgrade(socket, [&](const auto& request) {
      target = std::string(request.target());
      // Beast iterates fields in the order they arrived, so this list shows the order on the wire.
      for (const auto& field : request) {
        names.emplace_back(field.name_string());
      }
    });
    drain_until_closed(ws);
  });
  auto connection = WebSocketConnection::open(url_for(server, "/client/connector?x=%2F&y=1"),
                                              host_headers(server));
  ASSERT_TRUE(connection.ok()) << connection.error().display();
  connection->close_without_status();
  // The escaped slash must arrive as %2F; decoding and re-encoding the target could change it.
  EXPECT_EQ(target, "/client/connector?x=%2F&y=1");
  // The generated key comes after the caller's headers, which keep their own order.
  EXPECT_EQ(names, (std::vector<std::string>{"Host", "Cookie", "Origin", "Connection", "Upgrade",
                                             "Sec-WebSocket-Version", "Sec-WebSocket-Key"}));
}

// "sandbox.localhost" is in no hosts file here: only the client's own
// mapping of the localhost names reaches the server.
TEST(WebSocketConnection, LocalhostNamesReachTheLoopbackWithoutTheResolver) {
  std::mutex mutex;
  std::vector<std::string> hosts;
  testing::LoopbackServer server([&](tcp::socket& socket, int) {
    auto ws = accept_upgrade(socket, [&](const auto& request) {
      std::lock_guard lock(mutex);
      hosts.emplace_back(request[http::field::host]);
    });
    drain_until_closed(ws);
  });
  const std::string port = std::to_string(server.port());
  const std::vector<std::string> authorities = {"localhost:" + port, "sandbox.localhost:" + port,
                                                "Push.LOCALHOST.:" + port};
  for (const auto& authority : authorities) {
    HeaderList headers = host_headers(server);
    // The front entry is Host. The test later expects it unchanged, so the upper case and trailing
    // dot of "Push.LOCALHOST." must survive even though the name is mapped to an address.
    headers.front().second = authority;
    auto connection = WebSocketConnection::open("ws://" + authority + "/ws", headers);
    ASSERT_TRUE(connection.ok()) << authority << ": " << connection.error().display();
    connection->close_without_status();
  }
  std::lock_guard lock(mutex);
  EXPECT_EQ(hosts, authorities);
}

TEST(WebSocketConnection, TimedOutReadLosesNothingThatArrivesLater) {
  testing::LoopbackServer server([&](tcp::socket& socket, int) {
    auto ws = accept_upgrade(socket, nullptr);
    // With a 50 ms read timeout, 300 ms of silence allows about five timed-out reads. Only two are
    // required below, which leaves room for a slow machine.
    std::this_thread::sleep_for(300ms);
    ws.write(boost::asio::buffer(std::string("late message")));
    drain_until_closed(ws);
  });
  auto connection = WebSocketConnection::open(url_for(server), host_headers(server));
  ASSERT_TRUE(connection.ok()) << connection.error().display();
  connection->set_read_timeout(50ms);
  int timeouts = 0;
  WebSocketRead read = connection->read();
  // TimedOut is not final: the same connection is read again, and the message must still arrive
  // whole.
  while (read.kind == Kind::TimedOut) {
    ++timeouts;
    read = connection->read();
  }
  EXPECT_GE(timeouts, 2);
  EXPECT_EQ(read.kind, Kind::Text);
  EXPECT_EQ(read.data, "late message");
  connection->close_without_status();
}

TEST(WebSocketConnection, JoinsFragmentsAnswersPingsAndReportsClose) {
  std::promise<std::string> pong;
  testing::LoopbackServer server([&](tcp::socket& socket, int) {
    auto ws = accept_upgrade(socket, nullptr);
    // With automatic fragmenting off, each write_some call below sends exactly one frame, so the
    // ping lands between the two halves of the message.
    ws.auto_fragment(false);
    ws.write_some(false, boost::asio::buffer(std::string("12|{\"a\":")));
    ws.ping("hello");
    ws.write_some(true, boost::asio::buffer(std::string("1}")));
    ws.binary(true);
    ws.write(boost::asio::buffer(std::string("\x01\x02", 2)));
    // The client's pong, read off the wire: masked, carrying the ping's payload.
    std::array<unsigned char, 11> frame{};
    // Reads the socket underneath the Beast stream, which has not read anything itself yet, so the
    // pong is still there. Its 11 bytes are 2 of header, 4 of mask key and 5 of payload.
    boost::asio::read(socket, boost::asio::buffer(frame));
    std::string payload;
    for (std::size_t i = 0; i < 5; ++i) {
      // Payload starts at byte 6 and the key at byte 2. The key repeats every four bytes, so the
      // fifth character, at i = 4, uses key byte 0 again.
      payload.push_back(static_cast<char>(frame[6 + i] ^ frame[2 + i % 4]));
    }
    // 0x8A is the final-frame bit plus opcode 10, a pong. 0x85 is the mask bit plus length 5.
    pong.set_value(frame[0] == 0x8A && frame[1] == 0x85 ? payload : "not a pong");
    ws.close(websocket::close_code::normal);
  });
  auto connection = WebSocketConnection::open(url_for(server), host_headers(server));
  ASSERT_TRUE(connection.ok()) << connection.error().display();
  connection->set_read_timeout(2s);
  std::vector<WebSocketRead> reads;
  // Four reads are expected. The fifth turn leaves room for a surplus one, and the fixed bound
  // keeps repeated timeouts from looping forever.
  for (int i = 0; i < 5; ++i) {
    reads.push_back(connection->read());
    if (reads.back().kind == Kind::Close || reads.back().kind == Kind::Failed) {
      break;
    }
  }
  ASSERT_EQ(reads.size(), 4u);
  // The ping comes out first although the text began earlier, because the text is reported only
  // once its last fragment is in.
  EXPECT_EQ(reads[0].kind, Kind::Ping);
  EXPECT_EQ(reads[1].kind, Kind::Text);
  EXPECT_EQ(reads[1].data, "12|{\"a\":1}");
  EXPECT_EQ(reads[2].kind, Kind::Binary);
  EXPECT_EQ(reads[3].kind, Kind::Close);
  // After a Close, further reads fail instead of waiting for the timeout.
  EXPECT_EQ(connection->read().kind, Kind::Failed);
  auto pong_payload = pong.get_future();
  // The wait is bounded, so a pong that never comes fails the test instead of hanging it.
  ASSERT_EQ(pong_payload.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(pong_payload.get(), "hello");
}

TEST(WebSocketConnection, ClosesWithoutStatusCode) {
  std::optional<websocket::close_reason> reason;
  testing::LoopbackServer server([&](tcp::socket& socket, int) {
    auto ws = accept_upgrade(socket, nullptr);
    drain_until_closed(ws);
    reason = ws.reason();
  });
  {
    auto connection = WebSocketConnection::open(url_for(server), host_headers(server));
    ASSERT_TRUE(connection.ok()) << connection.error().display();
    connection->close_without_status();
  }
  for (int i = 0; i < 100 && !reason; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(reason.has_value());
  // Beast reports a close frame with an empty payload as close_code::none with no reason text.
  EXPECT_EQ(reason->code, websocket::close_code::none);
  EXPECT_TRUE(reason->reason.empty());
}

void answer_raw(tcp::socket& socket, const std::string& answer) {
  beast::flat_buffer buffer;
  http::request<http::string_body> request;
  // The request is read in full before answering, because closing a socket that still holds unread
  // bytes can reset the connection and lose the answer.
  http::read(socket, buffer, request);
  boost::asio::write(socket, boost::asio::buffer(answer));
}

TEST(WebSocketConnection, FollowsUpToThreeRedirects) {
  std::vector<std::string> targets;
  std::vector<std::string> hosts;
  testing::LoopbackServer server([&](tcp::socket& socket, int index) {
    // The index counts connections: 0, 1 and 2 are redirected to /hop0, /hop1 and /hop2, and the
    // fourth connection is upgraded. Returning closes the socket, so each hop needs a new one.
    if (index < 3) {
      answer_raw(socket, "HTTP/1.1 302 Found\r\nLocation: /hop" + std::to_string(index) +
                             "\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    auto ws = accept_upgrade(socket, [&](const auto& request) {
      targets.emplace_back(request.target());
      hosts.emplace_back(request[http::field::host]);
    });
    drain_until_closed(ws);
  });
  auto connection = WebSocketConnection::open(url_for(server), host_headers(server));
  ASSERT_TRUE(connection.ok()) << connection.error().display();
  connection->close_without_status();
  // Only the upgraded request records its target, so the list holds just the last hop. The
  // relative Location keeps the original host and port.
  EXPECT_EQ(targets, std::vector<std::string>{"/hop2"});
  EXPECT_EQ(hosts, std::vector<std::string>{"127.0.0.1:" + std::to_string(server.port())});
}

// Every connection gets the same redirect, so the chain never ends by itself and open has to
// return an error.
TEST(WebSocketConnection, GivesUpAfterThreeRedirects) {
  testing::LoopbackServer server([&](tcp::socket& socket, int) {
    answer_raw(socket,
               "HTTP/1.1 307 Temporary Redirect\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n");
  });
  auto connection = WebSocketConnection::open(url_for(server), host_headers(server));
  ASSERT_FALSE(connection.ok());
  EXPECT_EQ(connection.error().kind(), BrokerError::Kind::WebSocket);
}

TEST(WebSocketConnection, RefusesBadAnswers) {
  struct Case {
    std::string answer;
    std::string expected;
  };
  // The accept value in the second case belongs to a fixed sample key. The client makes a new key
  // for each handshake, so it cannot match.
  const std::vector<Case> cases = {
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", "HTTP error: 404 Not Found"},
      {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
       "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n",
       "handshake failed: Sec-WebSocket-Accept does not match the key"},
  };
  for (const auto& c : cases) {
    testing::LoopbackServer server([&](tcp::socket& socket, int) { answer_raw(socket, c.answer); });
    auto connection = WebSocketConnection::open(url_for(server), host_headers(server));
    ASSERT_FALSE(connection.ok());
    EXPECT_EQ(connection.error().display(), "WebSocket error: " + c.expected);
  }
}

TEST(WebSocketConnection, RequestThatCannotBeBuiltIsRefusedBeforeConnecting) {
  struct Case {
    std::string url;
    HeaderList headers;
  };
  // The cases are an address without a scheme, a header value whose line break would start a
  // second header, and a port above 65535.
  const std::vector<Case> cases = {
      {"127.0.0.1:1/client", {}},
      {"ws://127.0.0.1:1/client", {{"Cookie", "a=b\r\nX-Injected: 1"}}},
      {"ws://127.0.0.1:99999/client", {}},
  };
  for (const auto& c : cases) {
    auto connection = WebSocketConnection::open(c.url, c.headers);
    ASSERT_FALSE(connection.ok());
    // No server runs here, so the prefix is what tells a refusal while building the request from a
    // failed connect.
    EXPECT_TRUE(connection.error().message().starts_with("Failed to build WS request: "))
        << connection.error().message();
  }
}

}  // namespace
}  // namespace quorvane
