/*
 * Opens a WebSocket client connection over plain TCP or TLS and exchanges frames on it, running
 * asynchronous operations on the caller's thread so that they can be given deadlines. Opening
 * resolves the host, connects, does the TLS handshake if needed and then the HTTP upgrade,
 * starting over for each redirect. Reading feeds socket bytes to the frame reader and answers
 * pings and close frames along the way. Handlers run only inside drive_until, so nothing is
 * answered between calls. Once `failure` is set, no further frame is written and no further
 * message is delivered.
 */
#include "net/websocket_connection.hpp"

#include <fmt/format.h>
#include <openssl/ssl.h>

#include <array>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "net/loopback_names.hpp"
#include "net/secure_random.hpp"
#include "net/system_roots.hpp"
#include "net/tls_library.hpp"
#include "net/websocket_frame.hpp"
#include "net/websocket_handshake.hpp"
#include "net/websocket_reader.hpp"
#include "net/websocket_url.hpp"

namespace quorvane {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using IoHandler = std::function<void(beast::error_code, std::size_t)>;

constexpr int kMaxRedirects = 3;
// 16 * 2^20 is 16,777,216 bytes; the message limit below, 64 * 2^20, is 67,108,864.
constexpr std::size_t kMaxFramePayload = 16u << 20;
constexpr std::size_t kMaxMessage = 64u << 20;

// The finished state of one asynchronous step, shared with its handler so a
// handler that runs late never touches a dead frame.
struct Completion {
  // The other two fields mean something only once this is true.
  bool done = false;
  beast::error_code error;
  std::size_t bytes = 0;
};

// The handler holds its own reference to the completion, so it can still write there after the
// waiting function has given up and returned.
IoHandler completes(const std::shared_ptr<Completion>& completion) {
  return [completion](beast::error_code error, std::size_t bytes) {
    completion->done = true;
    completion->error = error;
    completion->bytes = bytes;
  };
}

// Runs handlers on this thread until the condition holds or the deadline passes.
template <typename Done>
bool drive_until(asio::io_context& io, Clock::time_point deadline, Done done) {
  while (!done()) {
    // An io_context that ran out of work stays stopped, and running it again would return at once
    // without the restart.
    if (io.stopped()) {
      io.restart();
    }
    // Zero means that the deadline passed or that no work is left, so the function can return
    // false before the deadline. A condition that already holds succeeds even when the deadline is
    // past.
    if (io.run_one_until(deadline) == 0) {
      break;
    }
  }
  return done();
}

// The byte stream under the framing: plain TCP or TLS over TCP.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  virtual void async_read_some(asio::mutable_buffer buffer, IoHandler handler) = 0;
  virtual void async_write(asio::const_buffer buffer, IoHandler handler) = 0;
  virtual void close() = 0;
};

// Gives both transports one interface. The wrapped stream stays public because the upgrade and the
// TLS set-up need its concrete type.
template <typename Stream>
class StreamOf final : public ByteStream {
 public:
  explicit StreamOf(Stream stream) : stream(std::move(stream)) {}
  void async_read_some(asio::mutable_buffer buffer, IoHandler handler) override {
    stream.async_read_some(buffer, std::move(handler));
  }
  void async_write(asio::const_buffer buffer, IoHandler handler) override {
    // Completes only when the whole buffer is sent or an error occurs, whereas async_read_some
    // above completes with whatever bytes have arrived.
    asio::async_write(stream, buffer, std::move(handler));
  }
  // Closes the TCP socket under either kind of stream, without a TLS closing exchange. Pending
  // operations are cancelled, and their handlers run with an error the next time the context is
  // driven.
  void close() override {
    beast::error_code ignored;
    beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(stream).close();
  }
  Stream stream;
};

using PlainStream = StreamOf<beast::tcp_stream>;
using TlsStream = StreamOf<beast::ssl_stream<beast::tcp_stream>>;

bool is_ip_address(const std::string& host) {
  beast::error_code error;
  asio::ip::make_address(host, error);
  return !error;
}

// Searches a comma-separated header value. For "keep-alive, Upgrade" the first item does not
// match; the second is trimmed to "Upgrade" and matches "upgrade" whatever the case.
bool has_token(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    const auto comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) {
      item.remove_prefix(1);
    }
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) {
      item.remove_suffix(1);
    }
    if (equals_ignoring_case(item, token)) {
      return true;
    }
    // The last item has no comma. Adding one to npos would wrap to 0 and examine the same text
    // forever, so the list is emptied instead.
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
  }
  return false;
}

// What one upgrade attempt ended with.
struct UpgradeAnswer {
  std::optional<std::string> redirect;  // Location of a 3xx answer
  std::string leftover;                 // bytes after the 101 header: first frames
};

}  // namespace

// Lives on the heap behind a unique_ptr, so its address stays the same when the connection object
// is moved. The handler of a pending read relies on that.
struct WebSocketConnection::Impl {
  explicit Impl(const WebSocketOptions& options)
      : options(options), reader(kMaxFramePayload, kMaxMessage, options.message_size_hint) {}

  WebSocketOptions options;
  // Declared before the stream so that it is destroyed after it. The hint 1 tells Asio that a
  // single thread runs the context.
  asio::io_context io{1};
  std::optional<asio::ssl::context> tls;
  std::unique_ptr<ByteStream> stream;

  std::chrono::milliseconds read_timeout{15000};
  ServerFrameReader reader;
  std::array<char, 16384> chunk{};
  // At most one read may be in flight, because each one writes into the same `chunk`.
  bool read_pending = false;
  beast::error_code read_error;

  bool close_sent = false;
  // Set once the connection is unusable, after an orderly close as well as after an error.
  std::optional<std::string> failure;

  Result<void> open(WebSocketUrl url, HeaderList headers, const std::string& request_text,
                    const std::string& key);
  Result<std::vector<tcp::endpoint>> resolve(const WebSocketUrl& url);
  Result<void> connect_once(const WebSocketUrl& url, const std::string& request_text,
                            const std::string& key, UpgradeAnswer& answer);
  template <typename Stream>
  Result<void> upgrade(Stream& stream, const std::string& request_text, const std::string& key,
                       UpgradeAnswer& answer);
  Result<void> step(const std::shared_ptr<Completion>& completion, const std::string& what);

  WebSocketRead read();
  std::optional<WebSocketRead> next_buffered_message();
  WebSocketRead on_control(Frame frame);
  WebSocketRead fail(std::string reason);
  void start_read();
  bool write_frame(Opcode opcode, std::string_view payload);
  void close_without_status();
};

// Waits for one step of opening. Every step gets the full io_timeout, so a whole opening can take
// several times that long.
Result<void> WebSocketConnection::Impl::step(const std::shared_ptr<Completion>& completion,
                                             const std::string& what) {
  const auto deadline = Clock::now() + options.io_timeout;
  if (!drive_until(io, deadline, [&] { return completion->done; })) {
    // While resolving there is no stream yet, and the caller has to cancel its own operation.
    if (stream) {
      stream->close();
    }
    return BrokerError::websocket(fmt::format("{} timed out", what));
  }
  if (completion->error) {
    return BrokerError::websocket(fmt::format("{} failed: {}", what, completion->error.message()));
  }
  return {};
}

// Sends the request and checks the answer. `stream_ref` is the object inside `stream`: Beast's
// header read needs the concrete type, the write can go through the interface.
template <typename Stream>
Result<void> WebSocketConnection::Impl::upgrade(Stream& stream_ref, const std::string& request_text,
                                                const std::string& key, UpgradeAnswer& answer) {
  auto written = std::make_shared<Completion>();
  stream->async_write(asio::buffer(request_text), completes(written));
  if (auto sent = step(written, "sending the upgrade request"); !sent) {
    return sent;
  }

  // Shared with the handler, so a header read that times out still has a buffer and parser to
  // refer to.
  auto buffer = std::make_shared<beast::flat_buffer>();
  auto parser = std::make_shared<http::response_parser<http::empty_body>>();
  auto header_read = std::make_shared<Completion>();
  http::async_read_header(stream_ref, *buffer, *parser,
                          [header_read, buffer, parser](beast::error_code error, std::size_t n) {
                            completes(header_read)(error, n);
                          });
  if (auto read = step(header_read, "reading the upgrade answer"); !read) {
    return read;
  }
  const auto& response = parser->get();
  const unsigned status = response.result_int();
  // A 3xx answer without a Location falls through and is reported as an HTTP error.
  if (status >= 300 && status < 400 && response.count(http::field::location) != 0) {
    answer.redirect = std::string(response[http::field::location]);
    return {};
  }
  if (status != 101) {
    return BrokerError::websocket(
        fmt::format("HTTP error: {} {}", status, std::string(response.reason())));
  }
  if (!equals_ignoring_case(response[http::field::upgrade], "websocket") ||
      !has_token(response[http::field::connection], "upgrade")) {
    return BrokerError::websocket("handshake failed: the answer does not upgrade to websocket");
  }
  // The accept value is derived from the key, so a match shows that the server processed this very
  // handshake. It is compared exactly, as base64 is case-sensitive.
  if (response[http::field::sec_websocket_accept] != websocket_accept_for(key)) {
    return BrokerError::websocket("handshake failed: Sec-WebSocket-Accept does not match the key");
  }
  // An extension can change how frames are laid out, and the reader is told of none.
  if (!response[http::field::sec_websocket_extensions].empty() ||
      !response[http::field::sec_websocket_protocol].empty()) {
    return BrokerError::websocket("handshake failed: the server chose an extension or protocol");
  }
  // The header read may take in more than the header. Those bytes are the first frames and will
  // not come from the socket again.
  const auto rest = buffer->data();
  answer.leftover.assign(static_cast<const char*>(rest.data()), rest.size());
  return {};
}

Result<std::vector<tcp::endpoint>> WebSocketConnection::Impl::resolve(const WebSocketUrl& url) {
  std::vector<tcp::endpoint> endpoints;
  // Names with fixed loopback addresses return early and never start a lookup.
  for (const auto& address : loopback_addresses_for(url.host)) {
    endpoints.emplace_back(address, url.port);
  }
  if (!endpoints.empty()) {
    return endpoints;
  }
  tcp::resolver resolver(io);
  auto resolved = std::make_shared<Completion>();
  auto results = std::make_shared<tcp::resolver::results_type>();
  resolver.async_resolve(
      url.host, std::to_string(url.port),
      [resolved, results](beast::error_code error, tcp::resolver::results_type found) {
        *results = std::move(found);
        completes(resolved)(error, 0);
      });
  if (auto done = step(resolved, fmt::format("resolving {}", url.host)); !done) {
    // step() has no stream to close at this point, so a lookup that is still running is cancelled
    // here.
    resolver.cancel();
    return std::move(done).error();
  }
  for (const auto& entry : *results) {
    endpoints.push_back(entry.endpoint());
  }
  return endpoints;
}

// Makes one attempt at one URL. For a secure URL `tls` must already be set, which open() sees to.
Result<void> WebSocketConnection::Impl::connect_once(const WebSocketUrl& url,
                                                     const std::string& request_text,
                                                     const std::string& key,
                                                     UpgradeAnswer& answer) {
  stream.reset();
  auto endpoints = resolve(url);
  if (!endpoints) {
    return std::move(endpoints).error();
  }

  beast::tcp_stream tcp_stream(io);
  auto connected = std::make_shared<Completion>();
  // Tries the endpoints in order until one accepts; a single deadline covers them all.
  tcp_stream.async_connect(*endpoints, [connected](beast::error_code error, const tcp::endpoint&) {
    completes(connected)(error, 0);
  });
  const auto connect_deadline = Clock::now() + options.io_timeout;
  // Does not go through step(), which on a timeout closes `stream`; here the socket is still a
  // local.
  if (!drive_until(io, connect_deadline, [&] { return connected->done; })) {
    tcp_stream.close();
    return BrokerError::websocket(fmt::format("connecting to {} timed out", url.authority));
  }
  if (connected->error) {
    return BrokerError::websocket(
        fmt::format("connecting to {} failed: {}", url.authority, connected->error.message()));
  }

  if (!url.secure) {
    auto plain = std::make_unique<PlainStream>(std::move(tcp_stream));
    // Taken before ownership moves to `stream`. The object itself stays where it is on the heap,
    // so the reference remains valid.
    auto& concrete = plain->stream;
    stream = std::move(plain);
    return upgrade(concrete, request_text, key, answer);
  }

  auto secure = std::make_unique<TlsStream>(
      beast::ssl_stream<beast::tcp_stream>(std::move(tcp_stream), *tls));
  auto& concrete = secure->stream;
  stream = std::move(secure);
  // The server name extension carries host names only, so it is left out for a literal IP address.
  if (!is_ip_address(url.host) &&
      SSL_set_tlsext_host_name(concrete.native_handle(), url.host.c_str()) != 1) {
    return BrokerError::websocket("TLS: cannot set the server name");
  }
  // Both settings must be in place before the handshake, which uses them to check the certificate
  // chain and then that the certificate was issued for this host.
  concrete.set_verify_mode(asio::ssl::verify_peer);
  concrete.set_verify_callback(asio::ssl::host_name_verification(url.host));
  auto handshaken = std::make_shared<Completion>();
  concrete.async_handshake(asio::ssl::stream_base::client, [handshaken](beast::error_code error) {
    completes(handshaken)(error, 0);
  });
  if (auto done = step(handshaken, fmt::format("TLS handshake with {}", url.authority)); !done) {
    return done;
  }
  return upgrade(concrete, request_text, key, answer);
}

Result<void> WebSocketConnection::Impl::open(WebSocketUrl url, HeaderList headers,
                                             const std::string& request_text,
                                             const std::string& key) {
  std::string request = request_text;
  for (int redirects = 0;; ++redirects) {
    // Built for the first secure URL and kept for later redirects. A connection that stays plain
    // never loads the root certificates.
    if (url.secure && !tls) {
      tls.emplace(asio::ssl::context::tls_client);
      if (auto trusted = trust_system_roots(tls->native_handle()); !trusted) {
        return BrokerError::websocket(
            fmt::format("TLS trust store: {}", trusted.error().message()));
      }
    }
    UpgradeAnswer answer;
    if (auto connected = connect_once(url, request, key, answer); !connected) {
      stream.reset();
      return connected;
    }
    if (!answer.redirect) {
      // Must happen before the first socket read, or the frames would reach the reader out of
      // order.
      reader.append(answer.leftover);
      return {};
    }
    stream.reset();
    // Three redirects are followed, with the counter at 0, 1 and 2. A fourth redirect answer
    // arrives with the counter at 3 and fails.
    if (redirects == kMaxRedirects) {
      return BrokerError::websocket("too many redirects");
    }
    auto next = resolve_redirect(url, *answer.redirect);
    if (!next) {
      return std::move(next).error();
    }
    url = std::move(next).value();
    // The Host header has to name the new server. `headers` is this function's own copy, so the
    // caller's list stays as it was.
    for (auto& [name, value] : headers) {
      if (equals_ignoring_case(name, "Host")) {
        value = url.authority;
      }
    }
    // The key stays the same across attempts, so upgrade() can keep checking answers against it.
    auto rebuilt = build_upgrade_request(url.target, headers, key);
    if (!rebuilt) {
      return std::move(rebuilt).error();
    }
    request = std::move(rebuilt).value();
  }
}

// The first reason wins: later calls change nothing and report the original one.
WebSocketRead WebSocketConnection::Impl::fail(std::string reason) {
  if (!failure) {
    failure = reason;
    if (stream) {
      stream->close();
    }
  }
  return {WebSocketRead::Kind::Failed, *failure};
}

bool WebSocketConnection::Impl::write_frame(Opcode opcode, std::string_view payload) {
  if (failure || !stream) {
    return false;
  }
  // A fresh random mask for each frame. The encoded frame must stay alive until the write has
  // finished, as Asio only refers to its bytes.
  const std::string frame = encode_client_frame(opcode, payload, secure_random_bytes<4>());
  auto written = std::make_shared<Completion>();
  stream->async_write(asio::buffer(frame), completes(written));
  const auto deadline = Clock::now() + options.io_timeout;
  // Driving the context can also complete a pending read, so new bytes may reach the reader during
  // a write.
  if (!drive_until(io, deadline, [&] { return written->done; })) {
    fail("write timed out");
    // The cancelled write still refers to the frame; let it finish first.
    drive_until(io, Clock::now() + options.io_timeout, [&] { return written->done; });
    return false;
  }
  if (written->error) {
    fail(fmt::format("write failed: {}", written->error.message()));
    return false;
  }
  return true;
}

WebSocketRead WebSocketConnection::Impl::on_control(Frame frame) {
  using Kind = WebSocketRead::Kind;
  if (frame.opcode == Opcode::Ping) {
    // The pong goes out before the ping is reported. If that write fails, the caller still gets
    // the ping, and the next read returns the failure.
    write_frame(Opcode::Pong, frame.payload);
    return {Kind::Ping, std::move(frame.payload)};
  }
  if (frame.opcode == Opcode::Pong) {
    return {Kind::Pong, std::move(frame.payload)};
  }
  if (!close_sent) {
    // Echo the status code, as the closing handshake asks.
    write_frame(Opcode::Close, std::string_view(frame.payload).substr(0, 2));
    close_sent = true;
  }
  // Assigned directly, so it also replaces an error from writing the echo. The close is reported
  // once as Close, and later reads return Failed with this text.
  failure = "the connection is closed";
  if (stream) {
    stream->close();
  }
  return {Kind::Close, {}};
}

// An empty result means either that more bytes are needed or that the connection has failed, so
// callers must check `failure` to tell the two apart.
std::optional<WebSocketRead> WebSocketConnection::Impl::next_buffered_message() {
  if (failure) {
    return std::nullopt;
  }
  ServerRead next = reader.next();
  switch (next.kind) {
    case ServerRead::Kind::NeedMore:
      return std::nullopt;
    case ServerRead::Kind::Invalid:
      return fail(std::move(next.problem));
    case ServerRead::Kind::Control:
      return on_control(std::move(next.frame));
    case ServerRead::Kind::Message:
      break;
  }
  const auto kind =
      next.frame.opcode == Opcode::Text ? WebSocketRead::Kind::Text : WebSocketRead::Kind::Binary;
  return WebSocketRead{kind, std::move(next.frame.payload)};
}

// Call only with an open stream and no read in flight. The handler clears the flag and passes the
// bytes on, whichever function happens to be driving the context.
void WebSocketConnection::Impl::start_read() {
  read_pending = true;
  stream->async_read_some(asio::buffer(chunk), [this](beast::error_code error, std::size_t n) {
    read_pending = false;
    read_error = error;
    reader.append(std::string_view(chunk.data(), n));
  });
}

WebSocketRead WebSocketConnection::Impl::read() {
  // One deadline for the whole call, however many reads it takes. A message of 40,000 bytes needs
  // at least three, as a chunk holds 16,384.
  const auto deadline = Clock::now() + read_timeout;
  for (;;) {
    // Buffered bytes come first: one chunk may hold several messages, and each call returns just
    // one.
    if (auto message = next_buffered_message()) {
      return std::move(*message);
    }
    if (failure) {
      return {WebSocketRead::Kind::Failed, *failure};
    }
    if (!read_pending) {
      start_read();
    }
    // The pending read stays in flight after a timeout; the next call picks
    // up whatever it brings.
    if (!drive_until(io, deadline, [&] { return !read_pending; })) {
      return {WebSocketRead::Kind::TimedOut, {}};
    }
    if (read_error) {
      // A plain connection ends with eof, a TLS one cut off without its closing alert with
      // stream_truncated. Both mean that the server went away.
      const bool closed =
          read_error == asio::error::eof || read_error == asio::ssl::error::stream_truncated;
      return fail(closed ? "the server closed the connection without a close frame"
                         : fmt::format("read failed: {}", read_error.message()));
    }
  }
}

// Sends a close frame with no status code and waits up to close_timeout for the server's own. If
// the connection has already failed or closed, only the clean-up at the end runs.
void WebSocketConnection::Impl::close_without_status() {
  if (!failure && !close_sent && write_frame(Opcode::Close, {})) {
    // Set before waiting, so that on_control does not answer the server's close frame with a
    // second one.
    close_sent = true;
    const auto deadline = Clock::now() + options.close_timeout;
    while (!failure && Clock::now() < deadline) {
      if (auto message = next_buffered_message()) {
        if (message->kind == WebSocketRead::Kind::Close) {
          break;
        }
        // Anything else that arrives while waiting is discarded.
        continue;
      }
      if (!read_pending) {
        start_read();
      }
      if (!drive_until(io, deadline, [&] { return !read_pending; }) || read_error) {
        break;
      }
    }
  }
  if (stream) {
    stream->close();
  }
  // Keeps an earlier reason if there is one; either way later reads return Failed.
  failure = failure.value_or("the connection is closed");
}

Result<WebSocketConnection> WebSocketConnection::open(const std::string& url,
                                                      const HeaderList& headers,
                                                      const WebSocketOptions& options) {
  // Comes first, because the key and any TLS context made below rely on OpenSSL.
  init_tls_library();
  auto parsed = parse_websocket_url(url);
  if (!parsed) {
    return BrokerError::websocket("Failed to build WS request: " + parsed.error().message());
  }
  const std::string key = make_websocket_key();
  auto request = build_upgrade_request(parsed->target, headers, key);
  if (!request) {
    return BrokerError::websocket("Failed to build WS request: " + request.error().message());
  }
  auto impl = std::make_unique<Impl>(options);
  // The parsed URL is moved away here, so its target had to be used for the request before this.
  if (auto opened = impl->open(std::move(parsed).value(), headers, *request, key); !opened) {
    return std::move(opened).error();
  }
  return WebSocketConnection(std::move(impl));
}

WebSocketConnection::WebSocketConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WebSocketConnection::WebSocketConnection(WebSocketConnection&&) noexcept = default;
WebSocketConnection& WebSocketConnection::operator=(WebSocketConnection&&) noexcept = default;
// Dropping the connection sends no close frame; call close_without_status() first for an orderly
// end.
WebSocketConnection::~WebSocketConnection() = default;

// Takes effect with the next read(), which works out its deadline on entry.
void WebSocketConnection::set_read_timeout(std::chrono::milliseconds timeout) {
  impl_->read_timeout = timeout;
}

WebSocketRead WebSocketConnection::read() {
  return impl_->read();
}

void WebSocketConnection::close_without_status() {
  impl_->close_without_status();
}

}  // namespace quorvane
