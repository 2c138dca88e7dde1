/*
 * Gives the sandbox tests blocking HTTP and WebSocket clients on top of asynchronous Boost code.
 * Each client owns an io_context that moves only inside its own calls: a task is started, the
 * context is run on the calling thread, and the result or exception is handed back. The push
 * client differs in that its reading task stays pending between calls, so frames arrive only while
 * one of its run functions is active. The helpers at the end work on plain strings: they carry
 * cookies from reply to request, perform the login and split push frames into messages.
 */
#include "test_clients.hpp"

#include <strings.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <variant>

namespace quorvane::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

// Limits each connect and each request with its reply, so a server that never answers makes the
// test fail with an exception and not hang.
constexpr std::chrono::seconds kTimeout{10};

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// Peer verification must be switched on explicitly, as an OpenSSL client doesn't refuse a bad
// certificate by default. Only certificates that lead to the given CA file are then accepted.
std::shared_ptr<ssl::context> client_context(const std::filesystem::path& ca) {
  auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
  context->load_verify_file(ca.string());
  context->set_verify_mode(ssl::verify_peer);
  return context;
}

// Runs one task to its end and returns its value; an exception in the task comes out of
// future.get(). io.run() returns only when nothing is left pending, so this mustn't be used while
// a long-lived task waits on the same context.
template <typename T>
T run_task(asio::io_context& io, asio::awaitable<T> task) {
  auto future = asio::co_spawn(io, std::move(task), asio::use_future);
  // A context that has run out of work counts as stopped, and run() would return at once without
  // this. It matters from the second task on.
  io.restart();
  io.run();
  return future.get();
}

asio::awaitable<void> open(PlainStream& stream, unsigned short port) {
  stream.expires_after(kTimeout);
  co_await stream.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
                                asio::use_awaitable);
}

asio::awaitable<void> open(TlsStream& stream, unsigned short port) {
  co_await open(stream.next_layer(), port);
  SSL_set_tlsext_host_name(stream.native_handle(), "localhost");
  stream.set_verify_callback(ssl::host_name_verification("localhost"));
  co_await stream.async_handshake(ssl::stream_base::client, asio::use_awaitable);
}

template <typename Stream>
asio::awaitable<TestReply> read_reply(Stream& stream) {
  // The buffer lives for one reply only. Bytes read beyond that reply would be lost, which is fine
  // as long as the next request is sent after the reply has been read.
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  co_await http::async_read(stream, buffer, response, asio::use_awaitable);
  TestReply reply;
  reply.status = response.result_int();
  for (const auto& field : response) {
    reply.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  // The body is kept as it was sent, including any gzip coding.
  reply.body = response.body();
  co_return reply;
}

template <typename Stream>
asio::awaitable<TestReply> exchange(Stream& stream, http::request<http::string_body> request) {
  // Sets a new deadline per exchange; the one from the connect or the previous request would
  // otherwise run out on a connection that is reused later.
  beast::get_lowest_layer(stream).expires_after(kTimeout);
  co_await http::async_write(stream, request, asio::use_awaitable);
  co_return co_await read_reply(stream);
}

// The bytes are taken by value because asio::buffer only points at them; the copy lives in the
// coroutine until the write has finished.
template <typename Stream>
asio::awaitable<TestReply> exchange_raw(Stream& stream, std::string bytes) {
  beast::get_lowest_layer(stream).expires_after(kTimeout);
  co_await asio::async_write(stream, asio::buffer(bytes), asio::use_awaitable);
  co_return co_await read_reply(stream);
}

}  // namespace

// Header names compare without regard to case, as HTTP requires. Values come back in the order of
// the reply, and a header that is absent gives an empty list, so tests can check for exactly one
// or none.
std::vector<std::string> TestReply::all(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers) {
    if (::strcasecmp(key.c_str(), name.c_str()) == 0) {
      values.push_back(value);
    }
  }
  return values;
}

// Members are destroyed in reverse order, so the stream goes before the context it runs on; keep
// io first. The variant starts empty because a stream can't be built without the context.
struct TestHttpConnection::Impl {
  asio::io_context io;
  std::shared_ptr<ssl::context> tls;
  std::variant<std::monostate, PlainStream, TlsStream> stream;
  unsigned short port = 0;
};

// Connects before it returns, with TLS when a CA file is given. A failed connect or handshake
// throws, so a finished object has had a working connection.
TestHttpConnection::TestHttpConnection(unsigned short port, std::optional<std::filesystem::path> ca)
    : impl_(std::make_unique<Impl>()) {
  impl_->port = port;
  if (ca) {
    impl_->tls = client_context(*ca);
    auto& stream = impl_->stream.emplace<TlsStream>(impl_->io, *impl_->tls);
    run_task(impl_->io, open(stream, port));
  } else {
    auto& stream = impl_->stream.emplace<PlainStream>(impl_->io);
    run_task(impl_->io, open(stream, port));
  }
}

TestHttpConnection::~TestHttpConnection() = default;

TestReply TestHttpConnection::request(const std::string& method, const std::string& target,
                                      const HeaderList& headers, const std::string& body) {
  http::request<http::string_body> request;
  request.method_string(method);
  request.target(target);
  request.version(11);
  request.set(http::field::host, "127.0.0.1:" + std::to_string(impl_->port));
  // insert() keeps repeated names as separate headers, where set() would replace the earlier one.
  for (const auto& [name, value] : headers) {
    request.insert(name, value);
  }
  // Content-Length is written by prepare_payload(), so a request with an empty body goes out
  // without that header, even for a POST.
  if (!body.empty()) {
    request.body() = body;
    request.prepare_payload();
  }
  return std::visit(
      [&](auto& stream) -> TestReply {
        if constexpr (std::is_same_v<std::decay_t<decltype(stream)>, std::monostate>) {
          return {};
        } else {
          return run_task(impl_->io, exchange(stream, std::move(request)));
        }
      },
      impl_->stream);
}

// The bytes must form one complete request with correct lengths. If the server goes on waiting for
// more, no reply comes and the call throws after the timeout.
TestReply TestHttpConnection::raw_request(const std::string& bytes) {
  return std::visit(
      [&](auto& stream) -> TestReply {
        if constexpr (std::is_same_v<std::decay_t<decltype(stream)>, std::monostate>) {
          return {};
        } else {
          return run_task(impl_->io, exchange_raw(stream, bytes));
        }
      },
      impl_->stream);
}

// The reading task holds references to ws, frames and closed for as long as it runs, so these must
// stay at one address. Holding this struct through a pointer ensures that.
struct TestPushClient::Impl {
  asio::io_context io;
  std::shared_ptr<ssl::context> tls;
  std::variant<std::monostate, websocket::stream<PlainStream>, websocket::stream<TlsStream>> ws;
  unsigned status = 0;
  std::vector<TestFrame> frames;
  bool closed = false;
};

namespace {

template <typename Ws>
asio::awaitable<unsigned> upgrade(Ws& ws, unsigned short port, std::string target,
                                  HeaderList headers) {
  co_await open(ws.next_layer(), port);
  // Lifts the deadline set by open(). It would otherwise cut a push connection ten seconds after
  // the connect, even a healthy one.
  beast::get_lowest_layer(ws).expires_never();
  // The decorator runs when the handshake builds its request, which is the only chance to add
  // headers such as the session cookie. It keeps its own copy of them.
  ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& request) {
    for (const auto& [name, value] : headers) {
      request.insert(name, value);
    }
  }));
  websocket::response_type response;
  auto [ec] = co_await ws.async_handshake(response, "127.0.0.1:" + std::to_string(port), target,
                                          asio::as_tuple(asio::use_awaitable));
  // A refused upgrade still has its answer; anything else is a broken test setup.
  if (ec && response.result_int() == 0) {
    throw boost::system::system_error(ec);
  }
  co_return response.result_int();
}

// Reads whole messages until a read fails. A normal close by the server also shows up as an error
// here, so closed means that the connection ended, not how.
template <typename Ws>
asio::awaitable<void> collect(Ws& ws, std::vector<TestFrame>& frames, bool& closed) {
  beast::flat_buffer buffer;
  for (;;) {
    auto [ec, size] = co_await ws.async_read(buffer, asio::as_tuple(asio::use_awaitable));
    if (ec) {
      closed = true;
      co_return;
    }
    frames.push_back({ws.got_text(), beast::buffers_to_string(buffer.data())});
    // Without this the next message would be appended to the buffer, and each frame would repeat
    // all earlier ones.
    buffer.consume(size);
  }
}

}  // namespace

TestPushClient::TestPushClient(unsigned short port, const std::string& target,
                               const HeaderList& headers, std::optional<std::filesystem::path> ca)
    : impl_(std::make_unique<Impl>()) {
  // The order matters: run_task must finish the handshake before the reading task is started,
  // since its io.run() wouldn't return while a read is pending. After a refused upgrade no reader
  // starts, so frames() stays empty and upgrade_status() tells why.
  auto start = [&](auto& ws) {
    impl_->status = run_task(impl_->io, upgrade(ws, port, target, headers));
    if (impl_->status == 101) {
      asio::co_spawn(impl_->io, collect(ws, impl_->frames, impl_->closed), asio::detached);
    }
  };
  if (ca) {
    impl_->tls = client_context(*ca);
    start(impl_->ws.emplace<websocket::stream<TlsStream>>(impl_->io, *impl_->tls));
  } else {
    start(impl_->ws.emplace<websocket::stream<PlainStream>>(impl_->io));
  }
}

TestPushClient::~TestPushClient() = default;

unsigned TestPushClient::upgrade_status() const {
  return impl_->status;
}

// May return before the time is up if the connection has ended, because the context then has no
// work left.
void TestPushClient::run_for(std::chrono::milliseconds duration) {
  impl_->io.restart();
  impl_->io.run_for(duration);
}

// The count is the total since the connect, not the number of new frames: with two already stored,
// asking for 2 returns at once. It also returns when the connection closes or the limit passes,
// without reporting which, so callers must check frames() themselves.
void TestPushClient::run_until_frames(std::size_t count, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  impl_->io.restart();
  while (impl_->frames.size() < count && !impl_->closed &&
         std::chrono::steady_clock::now() < deadline) {
    impl_->io.run_one_until(deadline);
  }
}

const std::vector<TestFrame>& TestPushClient::frames() const {
  return impl_->frames;
}

bool TestPushClient::closed() const {
  return impl_->closed;
}

// The values are already URL-encoded; the content type stands for "text/x-gwt-rpc; charset=UTF-8".
// TrackMessageSize asks for a length in front of each message, the form that cut_length_prefixed
// takes apart.
std::string connector_target(const std::string& base_path) {
  return base_path +
         "/client/connector?X-Atmosphere-tracking-id=0&X-Atmosphere-Framework=2.3.2-javascript"
         "&X-Atmosphere-Transport=websocket&X-Atmosphere-TrackMessageSize=true"
         "&Content-Type=text%2Fx-gwt-rpc%3B+charset%3DUTF-8&X-atmo-protocol=true"
         "&sessionState=dx-new&guest-mode=false";
}

}  // namespace quorvane::testing

namespace quorvane::testing {

// Builds the next Cookie header from the old one and the reply's Set-Cookie headers. A known name
// gets its new value in place and a new name goes to the end: "A=1; B=2" with "A=3; Path=/" gives
// "A=3; B=2". Attributes are cut off at the first semicolon, so paths and expiry have no effect.
std::string merge_cookies(const std::string& cookie, const TestReply& reply) {
  std::vector<std::pair<std::string, std::string>> jar;
  auto put = [&](std::string pair) {
    auto equals = pair.find('=');
    if (equals == std::string::npos) {
      return;
    }
    std::string name = pair.substr(0, equals);
    // Pieces are split at the semicolon alone, so those after the first still begin with a space.
    // Left in, " B" and "B" would count as two cookies.
    while (!name.empty() && name.front() == ' ') {
      name.erase(0, 1);
    }
    for (auto& [key, value] : jar) {
      if (key == name) {
        value = pair.substr(equals + 1);
        return;
      }
    }
    jar.emplace_back(name, pair.substr(equals + 1));
  };
  for (std::size_t start = 0; start < cookie.size();) {
    auto end = cookie.find(';', start);
    // For the last piece end is npos, and substr limits the resulting huge length to the rest of
    // the string.
    put(cookie.substr(start, end - start));
    start = end == std::string::npos ? cookie.size() : end + 1;
  }
  for (const auto& set_cookie : reply.all("Set-Cookie")) {
    put(set_cookie.substr(0, set_cookie.find(';')));
  }
  std::string merged;
  for (const auto& [key, value] : jar) {
    merged += (merged.empty() ? "" : "; ") + key + "=" + value;
  }
  return merged;
}

// Follows the order of a browser: fetch the start page for token and first cookie, then post the
// credentials with that cookie. The returned session combines the token from the page with the
// cookies of both replies. Nothing here checks whether the login succeeded; tests that care pass
// login_reply and look for themselves.
WebSession log_in(TestHttpConnection& connection, const std::string& base_path,
                  const std::string& username, const std::string& password,
                  TestReply* login_reply) {
  WebSession session;
  TestReply page = connection.request("GET", base_path.empty() ? "/" : base_path);
  const std::string marker = "name=\"csrf\" content=\"";
  // If the page has no such tag, as with an error reply, the token stays empty and the login is
  // tried all the same.
  if (auto at = page.body.find(marker); at != std::string::npos) {
    auto start = at + marker.size();
    session.csrf_token = page.body.substr(start, page.body.find('"', start) - start);
  }
  session.cookie = merge_cookies("", page);
  // User name and password are put into the JSON unescaped, so they mustn't contain quotes or
  // backslashes.
  std::string body = "{\"password\":\"" + password + "\",\"username\":\"" + username + "\"}";
  TestReply login = connection.request(
      "POST", base_path + "/api/auth/login",
      {{"Content-Type", "application/json; charset=UTF-8"}, {"Cookie", session.cookie}}, body);
  session.cookie = merge_cookies(session.cookie, login);
  if (login_reply) {
    *login_reply = login;
  }
  return session;
}

// Splits "5|hello2|hi" into "hello" and "hi". Lengths count UTF-16 units while the frame is UTF-8,
// so byte and length counts differ: "4|café" has five bytes of text. An empty frame gives an empty
// list, and nullopt means that the lengths don't fit the frame, so one bad message rejects all of
// it.
std::optional<std::vector<std::string>> cut_length_prefixed(const std::string& frame) {
  std::vector<std::string> messages;
  std::size_t at = 0;
  while (at < frame.size()) {
    auto bar = frame.find('|', at);
    // A bar right at the start position means that the length has no digits.
    if (bar == std::string::npos || bar == at) {
      return std::nullopt;
    }
    std::size_t units = 0;
    for (std::size_t i = at; i < bar; ++i) {
      if (frame[i] < '0' || frame[i] > '9') {
        return std::nullopt;
      }
      units = units * 10 + static_cast<std::size_t>(frame[i] - '0');
    }
    std::size_t end = bar + 1;
    while (units > 0 && end < frame.size()) {
      auto lead = static_cast<unsigned char>(frame[end]);
      // The first byte of a UTF-8 character tells how long it is. Characters of four bytes lie
      // outside the basic plane and take two UTF-16 units; shorter ones take one.
      std::size_t bytes = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      std::size_t cost = bytes == 4 ? 2 : 1;
      // The length would end in the middle of a surrogate pair, for example 1 before a single
      // emoji.
      if (cost > units) {
        return std::nullopt;
      }
      units -= cost;
      end += bytes;
    }
    // Catches text that is too short, as in "3|ab" where one unit is left over, and a last
    // character whose bytes run past the end of the frame.
    if (units > 0 || end > frame.size()) {
      return std::nullopt;
    }
    messages.push_back(frame.substr(bar + 1, end - bar - 1));
    at = end;
  }
  return messages;
}

}  // namespace quorvane::testing
