/*
 * Runs HttpClient against servers on the loopback address and checks both what it sends and what
 * it returns. RecordingServer gives one fixed answer to each request and stores the request's head
 * and body, which the tests then compare line by line. The other tests cover gzip bodies, error
 * statuses, a port where nobody listens and a server that stays silent. Any answer, even a 403, is
 * a success of send(); only the lack of one is an error.
 */
#include "net/http_client.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <mutex>

#include "test_server.hpp"

namespace quorvane {
namespace {

using tcp = boost::asio::ip::tcp;

// Compresses the text in a single deflate call, so the output buffer has to hold the whole result
// at once; the 64 spare bytes leave room for the gzip header and trailer around a short text.
std::string gzip(const std::string& text) {
  z_stream stream{};
  // Adding 16 to the window size of 15 bits makes zlib write a gzip wrapper instead of its own, to
  // match the Content-Encoding the test server declares.
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(text.size() + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Serves keep-alive HTTP/1.1 answers and records each request's head and body.
struct RecordingServer {
  explicit RecordingServer(std::string answer)
      : server([this, answer](tcp::socket& socket, int) {
          ++connections;
          boost::asio::streambuf buffer;
          // The loop has no exit of its own: when the client closes the connection, read_until
          // throws and that ends it.
          for (;;) {
            // read_until may take in more than the head, so the buffer can already hold some or
            // all of the body. Only head_size bytes belong to the head, and the rest must stay in
            // the buffer.
            const std::size_t head_size = boost::asio::read_until(socket, buffer, "\r\n\r\n");
            std::string head(static_cast<const char*>(buffer.data().data()), head_size);
            buffer.consume(head_size);
            std::size_t length = 0;
            if (auto at = head.find("Content-Length: "); at != std::string::npos) {
              length = std::stoul(head.substr(at + 16));
            }
            // Reads just the missing part. With a length of 7 and 3 bytes already buffered it
            // waits for 4 more; asking for all 7 would block, as the client has nothing further to
            // send.
            if (buffer.size() < length) {
              boost::asio::read(socket, buffer,
                                boost::asio::transfer_exactly(length - buffer.size()));
            }
            std::string body(static_cast<const char*>(buffer.data().data()), length);
            buffer.consume(length);
            {
              // The request is stored before the answer is written, so once send() has returned,
              // the test finds it in the lists. The lock is released before the write.
              std::lock_guard lock(mutex);
              heads.push_back(head);
              bodies.push_back(body);
            }
            boost::asio::write(socket, boost::asio::buffer(answer));
          }
        }) {}

  std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(server.port()) + path;
  }

  std::mutex mutex;
  std::vector<std::string> heads;
  std::vector<std::string> bodies;
  std::atomic<int> connections{0};
  // Declared last so that it is built after the mutex, the lists and the counter its handler uses,
  // and destroyed before them.
  testing::LoopbackServer server;
};

// Splits a head into the request line and its headers without their line ends. It stops at the
// empty line, where the next line end is found right at start.
std::vector<std::string> header_lines(const std::string& head) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (auto end = head.find("\r\n"); end != std::string::npos && end != start;
       end = head.find("\r\n", start)) {
    lines.push_back(head.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Sends three requests through one client. Headers must arrive in the given order after Host and
// User-Agent, and one with an empty value must still be sent, as "Cookie:" with nothing after it.
TEST(HttpClient, SendsHeadersInOrderAndReusesTheConnection) {
  RecordingServer server(
      "HTTP/1.1 200 OK\r\nSet-Cookie: A = b ; Path=/\r\nSet-Cookie: C=d\r\nContent-Length: "
      "2\r\n\r\n"
      "ok");
  auto client = HttpClient::create("Agent/1.0");
  ASSERT_TRUE(client.ok());
  const HttpRequest get{
      HttpMethod::Get,
      server.url("/page"),
      {{"Accept", "*/*"}, {"Accept-Encoding", "gzip, deflate, br, zstd"}, {"Cookie", ""}},
      ""};
  auto first = client->send(get);
  ASSERT_TRUE(first.ok()) << first.error().display();
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->body, "ok");
  // The name is matched without regard to case, and both Set-Cookie lines come back as separate
  // values in the order received.
  EXPECT_EQ(first->header_values("set-cookie"),
            (std::vector<std::string>{"A = b ; Path=/", "C=d"}));

  const HttpRequest post{
      HttpMethod::Post,
      server.url("/api/switch?accountId=1"),
      {{"Content-Type", "application/json; charset=UTF-8"}, {"X-CSRF-Token", ""}},
      ""};
  ASSERT_TRUE(client->send(post).ok());
  const HttpRequest put{HttpMethod::Put, server.url("/api/settings"), {{"X-A", "1"}}, "{\"k\":1}"};
  ASSERT_TRUE(client->send(put).ok());

  std::lock_guard lock(server.mutex);
  ASSERT_EQ(server.heads.size(), 3u);
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server.server.port());
  EXPECT_EQ(
      header_lines(server.heads[0]),
      (std::vector<std::string>{"GET /page HTTP/1.1", host, "User-Agent: Agent/1.0", "Accept: */*",
                                "Accept-Encoding: gzip, deflate, br, zstd", "Cookie:"}));
  // A POST with an empty body still announces Content-Length: 0, while the GET above carries no
  // length at all.
  EXPECT_EQ(
      header_lines(server.heads[1]),
      (std::vector<std::string>{
          "POST /api/switch?accountId=1 HTTP/1.1", host, "User-Agent: Agent/1.0",
          "Content-Type: application/json; charset=UTF-8", "X-CSRF-Token:", "Content-Length: 0"}));
  EXPECT_EQ(header_lines(server.heads[2]),
            (std::vector<std::string>{"PUT /api/settings HTTP/1.1", host, "User-Agent: Agent/1.0",
                                      "X-A: 1", "Content-Length: 7"}));
  EXPECT_EQ(server.bodies[2], "{\"k\":1}");
  // The handler counts once per connection, so 1 after three requests shows that the client kept
  // the first one open.
  EXPECT_EQ(server.connections.load(), 1);
}

TEST(HttpClient, DecodesGzipAndReturnsErrorStatusesAsAnswers) {
  const std::string compressed = gzip("{\"error\":\"nope\"}");
  RecordingServer server("HTTP/1.1 403 Forbidden\r\nContent-Encoding: gzip\r\nContent-Length: " +
                         std::to_string(compressed.size()) + "\r\n\r\n" + compressed);
  auto client = HttpClient::create("Agent/1.0");
  ASSERT_TRUE(client.ok());
  auto answer =
      client->send({HttpMethod::Get, server.url("/x"), {{"Accept-Encoding", "gzip"}}, ""});
  ASSERT_TRUE(answer.ok()) << answer.error().display();
  EXPECT_EQ(answer->status, 403);
  EXPECT_EQ(answer->body, "{\"error\":\"nope\"}");
  EXPECT_EQ(answer->url, server.url("/x"));
}

TEST(HttpClient, NoAnswerIsAnHttpErrorWithTheClientsDescription) {
  std::uint16_t closed_port = 0;
  {
    // This server is only there to obtain a port number. It is gone at the end of the scope, so
    // the request below meets a port without a listener.
    RecordingServer server("");
    closed_port = server.server.port();
  }
  auto client = HttpClient::create("Agent/1.0");
  ASSERT_TRUE(client.ok());
  auto answer = client->send(
      {HttpMethod::Get, "http://127.0.0.1:" + std::to_string(closed_port) + "/", {}, ""});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().kind(), BrokerError::Kind::Http);
  EXPECT_FALSE(answer.error().message().empty());
}

// An unbounded request would wait for as long as the silent server keeps
// the connection.
TEST(HttpClient, SilentServerEndsTheExchangeAtItsBound) {
  testing::LoopbackServer server(testing::ignore_until_closed);
  const std::string authority = "127.0.0.1:" + std::to_string(server.port());
  struct Case {
    std::string url;
    HttpSettings settings;
    std::string description;  // libcurl's, carried as the error text
  };
  // Each case makes one bound short and the other long, so the error text tells which of them
  // ended the exchange. The first stops after 300 milliseconds of connecting; the second connects
  // at once and stops after a second without data.
  const Case cases[] = {
      // The TLS handshake is part of connecting.
      {"https://" + authority + "/",
       {std::chrono::milliseconds(300), std::chrono::seconds(30)},
       "SSL connection timeout"},
      {"http://" + authority + "/",
       {std::chrono::milliseconds(10000), std::chrono::seconds(1)},
       "Operation too slow. Less than 1 bytes/sec transferred the last 1 seconds"},
  };
  for (const Case& c : cases) {
    auto client = HttpClient::create("Agent/1.0", c.settings);
    ASSERT_TRUE(client.ok());
    auto answer = client->send({HttpMethod::Post, c.url, {}, "{}"});
    ASSERT_FALSE(answer.ok()) << c.url;
    EXPECT_EQ(answer.error().display(), "HTTP error: " + c.description) << c.url;
  }
}

}  // namespace
}  // namespace quorvane
