/*
 * Serves the simulated platform over HTTP, HTTPS and WebSocket with coroutines on a caller's
 * io_context. Server::start opens the listening socket and launches the accept loop, which gives
 * each connection its own coroutine. That coroutine reads requests, passes them to Platform and
 * writes the replies, with delays, resets or silence where the reply asks for them. An accepted
 * push upgrade hands the stream to run_push, which then writes planned steps, queued pushes and
 * heartbeats from one loop while a second coroutine reads. ServerState is shared by all of these
 * and lives until the last one ends.
 */
#include "dxtrade/server.hpp"

#include <fmt/format.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <optional>

#include "dxtrade/atmosphere_frames.hpp"
#include "dxtrade/platform.hpp"
#include "gzip_body.hpp"

namespace quorvane::sandbox::dxtrade {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// What the accept loop and all connections share through a shared_ptr. Member order matters:
// base_path and compress_replies are copied from the scenario before platform takes it by move,
// and platform is built before options moves server_options away.
struct ServerState {
  ServerState(asio::io_context& io, Scenario scenario, ServerOptions server_options)
      : acceptor(io),
        base_path(scenario.base_path),
        compress_replies(scenario.compress_replies),
        platform(std::move(scenario), server_options.tls != nullptr),
        options(std::move(server_options)) {}

  tcp::acceptor acceptor;
  std::string base_path;
  bool compress_replies;
  Platform platform;
  ServerOptions options;
  long connections = 0;
};

namespace {

// Makes an awaited operation return a tuple that starts with its error code instead of throwing,
// so a lost connection is handled as an ordinary value.
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);
constexpr const char* kServerName = "quorvane-sandbox";
// 1048576 bytes. A longer request body makes the read fail, and the connection ends without a
// reply.
constexpr std::size_t kBodyLimit = 1 << 20;
constexpr std::chrono::seconds kRequestTimeout{60};
constexpr std::chrono::seconds kCloseGrace{2};

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

asio::awaitable<void> sleep_ms(long ms) {
  // Zero and negative delays return at once without creating a timer, so callers can pass a delay
  // without checking it.
  if (ms <= 0) {
    co_return;
  }
  asio::steady_timer timer(co_await asio::this_coro::executor);
  timer.expires_after(std::chrono::milliseconds(ms));
  co_await timer.async_wait(kNoThrow);
}

// Beast files a repeated header name next to its first occurrence; the
// request log must show headers in the order they arrived, so the parser
// also keeps them in a list of its own.
class OrderedRequestParser : public http::request_parser<http::string_body> {
 public:
  std::vector<std::pair<std::string, std::string>> arrived;

 private:
  // This override takes the place of the base class's own storing of fields, so it has to fill the
  // message as well. Without that insert, the upgrade check and keep_alive() would find no
  // headers.
  void on_field_impl(http::field name, beast::string_view name_string, beast::string_view value,
                     beast::error_code& ec) override {
    arrived.emplace_back(std::string(name_string), std::string(value));
    get().insert(name, name_string, value);
    ec = {};
  }
};

HttpRequest to_request(const http::request<http::string_body>& message,
                       std::vector<std::pair<std::string, std::string>> headers) {
  HttpRequest request;
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  std::tie(request.path, request.query) = split_target(request.target);
  // The headers come from the parser's arrival list, not from the message, which groups repeated
  // names. The body is copied because serve still needs the message afterwards.
  request.headers = std::move(headers);
  request.body = message.body();
  return request;
}

enum class Encoding { Identity, Gzip };

http::response<http::string_body> to_response(const HttpReply& reply, unsigned version,
                                              bool keep_alive, Encoding encoding) {
  http::response<http::string_body> response{static_cast<http::status>(reply.status), version};
  response.set(http::field::server, kServerName);
  response.set(http::field::content_type, reply.content_type);
  response.set(http::field::cache_control, "no-store");
  for (const auto& cookie : reply.set_cookies) {
    // insert adds a header line for each cookie; set would replace the previous one and leave only
    // the last.
    response.insert(http::field::set_cookie, cookie);
  }
  if (!reply.location.empty()) {
    response.set(http::field::location, reply.location);
  }
  response.keep_alive(keep_alive);
  response.body() = reply.body;
  // An empty body is sent as it is. If compression yields nothing, the plain body set above stays
  // and no Content-Encoding header is added.
  if (encoding == Encoding::Gzip && !reply.body.empty()) {
    if (auto compressed = gzip_compress(reply.body)) {
      response.set(http::field::content_encoding, "gzip");
      response.set(http::field::vary, "Accept-Encoding");
      response.body() = std::move(*compressed);
    }
  }
  // Has to come last, because it derives Content-Length from the body as it stands now, compressed
  // or not.
  response.prepare_payload();
  return response;
}

// Ends the TCP connection from this side. A read still pending on the socket completes with an
// error, which is how run_push gets its reader to stop. Errors are ignored because the peer may
// already be gone.
void drop(PlainStream& stream) {
  beast::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
  stream.socket().close(ignored);
}

// Goes straight to the TCP layer, so the client sees the connection end without a TLS closing
// message.
void drop(TlsStream& stream) {
  drop(stream.next_layer());
}

// Ends the connection with a TCP reset: no answer, no orderly close.
void reset(PlainStream& stream) {
  beast::error_code ignored;
  // With linger on and a time of zero, close() discards unsent data and sends a reset instead of
  // the usual orderly end.
  stream.socket().set_option(asio::socket_base::linger(true, 0), ignored);
  stream.socket().close(ignored);
}

void reset(TlsStream& stream) {
  reset(stream.next_layer());
}

// Never answers: waits until the client goes (or the sandbox stops).
template <typename Stream>
asio::awaitable<void> stay_silent(Stream& stream) {
  beast::get_lowest_layer(stream).expires_never();
  char byte = 0;
  for (;;) {
    // Reads from the TCP socket beneath any TLS layer and throws the bytes away; the read is there
    // only to notice the end, which arrives as an error.
    auto [ec, size] = co_await beast::get_lowest_layer(stream).socket().async_read_some(
        asio::buffer(&byte, 1), kNoThrow);
    if (ec) {
      co_return;
    }
  }
}

// What a reply that is not written does to the connection; true when it
// was written as usual.
template <typename Stream>
asio::awaitable<bool> deliver_fault(Stream& stream, const HttpReply& reply) {
  // After a false result the connection is finished with, so the caller must return without
  // writing or calling finish.
  switch (reply.delivery) {
    case HttpReply::Delivery::Reset:
      reset(stream);
      co_return false;
    case HttpReply::Delivery::Silence:
      co_await stay_silent(stream);
      drop(stream);
      co_return false;
    case HttpReply::Delivery::Write:
      break;
  }
  co_return true;
}

// Closes only the sending side, so the client can still read a reply that is on its way. It is a
// coroutine just to match the TLS overload, so that serve can await either.
asio::awaitable<void> finish(PlainStream& stream) {
  beast::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  co_return;
}

asio::awaitable<void> finish(TlsStream& stream) {
  // Sets a fresh limit of 5 seconds, because the TLS shutdown waits for the peer, which may never
  // answer.
  stream.next_layer().expires_after(std::chrono::seconds(5));
  co_await stream.async_shutdown(kNoThrow);
}

// Frames that the platform pushes later (after an account switch) wait here
// until the connection's writer takes them.
struct PushQueue {
  explicit PushQueue(asio::any_io_executor executor) : wake(executor) {}

  // Cancelling the timer ends a wait in progress but leaves no trace if nobody is waiting. The
  // writer therefore looks at the queue's state right before each wait, with no suspension in
  // between.
  void notify() { wake.cancel(); }

  std::deque<std::string> frames;
  asio::steady_timer wake;
  bool closed = false;
  // Set when the platform asks for the connection to end once the queued
  // frames are out.
  std::optional<CloseMode> close_requested;
};

// Beast handles pings and close frames only while a read is running, so this reads for the whole
// life of the connection and drops what the client sends. It uses a stream owned by run_push, and
// setting closed tells run_push that the stream is no longer in use.
template <typename Stream>
asio::awaitable<void> read_until_closed(websocket::stream<Stream>& ws,
                                        std::shared_ptr<PushQueue> queue) {
  beast::flat_buffer buffer;
  for (;;) {
    auto [ec, size] = co_await ws.async_read(buffer, kNoThrow);
    if (ec) {
      break;
    }
    buffer.consume(size);
  }
  queue->closed = true;
  queue->notify();
}

// Writes one frame and returns the error instead of throwing. The frame is taken by reference and
// must outlive the write. Its delay_ms is not applied here; run_push does the waiting.
template <typename Stream>
asio::awaitable<beast::error_code> send(websocket::stream<Stream>& ws, const ExtraFrame& frame) {
  if (frame.kind == ExtraFrame::Kind::Raw) {
    // Writes below the WebSocket layer, so no frame header is added; on a TLS connection the bytes
    // are still encrypted.
    auto [ec, size] =
        co_await asio::async_write(ws.next_layer(), asio::buffer(frame.data), kNoThrow);
    co_return ec;
  }
  ws.binary(frame.kind == ExtraFrame::Kind::Binary);
  auto [ec, size] = co_await ws.async_write(asio::buffer(frame.data), kNoThrow);
  ws.text(true);
  co_return ec;
}

template <typename Stream>
asio::awaitable<void> run_push(Stream stream, http::request<http::string_body> upgrade,
                               PushPlan plan, Platform& platform) {
  co_await sleep_ms(plan.accept_delay_ms);
  websocket::stream<Stream> ws(std::move(stream));
  // The 60-second request deadline set in serve is still active and would cut the push connection.
  // From here the WebSocket timeouts apply: 30 seconds for the handshake, no idle limit and no
  // automatic pings.
  beast::get_lowest_layer(ws).expires_never();
  ws.set_option(websocket::stream_base::timeout{std::chrono::seconds(30),
                                                websocket::stream_base::none(), false});
  ws.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& response) { response.set(http::field::server, kServerName); }));
  // serve has already read the upgrade request, so it is passed in rather than read again. On
  // failure nothing has been subscribed or started yet, so there is nothing to undo.
  if (auto [ec] = co_await ws.async_accept(upgrade, kNoThrow); ec) {
    co_return;
  }
  ws.text(true);

  auto executor = co_await asio::this_coro::executor;
  auto queue = std::make_shared<PushQueue>(executor);
  auto subscription = platform.subscribe(plan.session_id, [queue, executor](PushDelivery delivery) {
    // The delivery is posted to the connection's executor, so the queue is not changed in the
    // middle of the platform's call. The shared pointer keeps the queue alive for a delivery that
    // runs after this coroutine has ended.
    asio::post(executor, [queue, delivery = std::move(delivery)] {
      queue->frames.insert(queue->frames.end(), delivery.frames.begin(), delivery.frames.end());
      if (delivery.close) {
        queue->close_requested = delivery.close;
      }
      queue->notify();
    });
  });
  asio::co_spawn(executor, read_until_closed(ws, queue), asio::detached);

  auto start = Clock::now();
  auto heartbeat_interval = std::chrono::milliseconds(plan.heartbeat_interval_ms);
  auto next_heartbeat = start + heartbeat_interval;
  std::optional<Clock::time_point> close_at;
  if (plan.close_after_ms) {
    close_at = start + std::chrono::milliseconds(*plan.close_after_ms);
  }
  // Named, not a temporary in the co_await expression: GCC 12 mishandles the
  // lifetime of braced temporaries across a suspension.
  const ExtraFrame heartbeat{ExtraFrame::Kind::Text, heartbeat_frame()};
  std::size_t next_step = 0;
  bool close_sent = false;
  auto step_due =
      start + std::chrono::milliseconds(plan.steps.empty() ? 0 : plan.steps.front().delay_ms);

  // Each pass does one thing, in a fixed order: close, queued frame, planned step, heartbeat, and
  // otherwise wait. Going back to the top after each frame lets a close that has come due go ahead
  // of the next one.
  while (!queue->closed) {
    auto now = Clock::now();
    beast::error_code ec;
    // The timed close does not wait for queued frames. A close requested by the platform waits
    // until the queue is empty, but not for planned steps that remain. If both apply, the
    // requested mode wins.
    const bool close_now =
        (close_at && now >= *close_at) || (queue->close_requested && queue->frames.empty());
    if (close_now) {
      const CloseMode mode = queue->close_requested.value_or(plan.close_mode);
      if (mode == CloseMode::Drop) {
        drop(ws.next_layer());
      } else {
        std::tie(ec) = co_await ws.async_close(websocket::close_code::normal, kNoThrow);
        close_sent = !ec;
      }
      break;
    }
    if (!queue->frames.empty()) {
      ExtraFrame frame{ExtraFrame::Kind::Text, std::move(queue->frames.front())};
      queue->frames.pop_front();
      ec = co_await send(ws, frame);
    } else if (next_step < plan.steps.size() && now >= step_due) {
      ec = co_await send(ws, plan.steps[next_step].frame);
      ++next_step;
      if (next_step < plan.steps.size()) {
        // Each delay counts from the end of the previous step's write, so steps with delays of 100
        // and 50 ms go out at about 100 and 150 ms.
        step_due = Clock::now() + std::chrono::milliseconds(plan.steps[next_step].delay_ms);
      }
    } else if (plan.send_heartbeats && now >= next_heartbeat) {
      ec = co_await send(ws, heartbeat);
      // Advances from the planned time, not from now, so lateness does not add up: with 60000 ms,
      // a beat sent at 60.2 s is still followed by one due at 120 s.
      next_heartbeat += heartbeat_interval;
    } else {
      // Sleeps until the earliest thing that can come due: with a heartbeat at 60 s, a step at 5 s
      // and a close at 2 s, it wakes at 2 s. Without any of them only notify() ends the wait.
      auto wake_at = plan.send_heartbeats ? next_heartbeat : Clock::time_point::max();
      if (next_step < plan.steps.size()) {
        wake_at = std::min(wake_at, step_due);
      }
      if (close_at) {
        wake_at = std::min(wake_at, *close_at);
      }
      queue->wake.expires_at(wake_at);
      co_await queue->wake.async_wait(kNoThrow);
    }
    if (ec) {
      break;
    }
  }
  platform.unsubscribe(subscription);
  // After a close frame the client has a moment to answer it; then the
  // connection goes. The reader still holds the stream, so wait for it to
  // notice the end.
  if (!queue->closed && close_sent) {
    queue->wake.expires_after(kCloseGrace);
    co_await queue->wake.async_wait(kNoThrow);
  }
  if (!queue->closed) {
    drop(ws.next_layer());
  }
  // The reader holds a reference to ws, a local of this coroutine, so returning before it has
  // stopped would leave it with a destroyed stream. The one-second timer only repeats the check;
  // the reader's notify() normally ends the wait.
  while (!queue->closed) {
    queue->wake.expires_after(std::chrono::seconds(1));
    co_await queue->wake.async_wait(kNoThrow);
  }
}

// Handles the requests of one connection in turn, for plain and TLS streams alike. Its copy of the
// state pointer keeps Platform alive, also while run_push works with a plain reference to it.
template <typename Stream>
asio::awaitable<void> serve(Stream stream, std::shared_ptr<ServerState> state, long connection) {
  bool tls = state->options.tls != nullptr;
  // Declared outside the loop because a read may take in the start of the next request, which must
  // be kept for the next pass. The parser serves one message and is made anew each time.
  beast::flat_buffer buffer;
  for (;;) {
    OrderedRequestParser parser;
    parser.body_limit(kBodyLimit);
    beast::get_lowest_layer(stream).expires_after(kRequestTimeout);
    auto [ec, size] = co_await http::async_read(stream, buffer, parser, kNoThrow);
    if (ec) {
      break;
    }
    http::request<http::string_body> message = parser.release();
    HttpRequest request = to_request(message, std::move(parser.arrived));
    if (state->options.request_log) {
      state->options.request_log->write(request_entry(request, "dxtrade", connection, tls));
    }
    if (websocket::is_upgrade(message)) {
      auto outcome = state->platform.open_push(request);
      if (auto* plan = std::get_if<PushPlan>(&outcome)) {
        // The stream is moved away, so this returns directly: neither the loop nor finish may
        // touch it again.
        co_await run_push(std::move(stream), std::move(message), std::move(*plan), state->platform);
        co_return;
      }
      const auto& refusal = std::get<HttpReply>(outcome);
      co_await sleep_ms(refusal.delay_ms);
      if (!co_await deliver_fault(stream, refusal)) {
        co_return;
      }
      // A refused upgrade is answered uncompressed and without keep-alive, and the connection ends
      // after it.
      auto response = to_response(refusal, message.version(), false, Encoding::Identity);
      co_await http::async_write(stream, response, kNoThrow);
      break;
    }
    HttpReply reply = state->platform.handle(request);
    co_await sleep_ms(reply.delay_ms);
    if (!co_await deliver_fault(stream, reply)) {
      co_return;
    }
    Encoding encoding =
        state->compress_replies && accepts_gzip(request.header("Accept-Encoding").value_or(""))
            ? Encoding::Gzip
            : Encoding::Identity;
    auto response = to_response(reply, message.version(), message.keep_alive(), encoding);
    auto [write_ec, written] = co_await http::async_write(stream, response, kNoThrow);
    // Runs only after the whole reply has been written, so what it starts cannot overtake the
    // reply. A failed write skips it.
    if (!write_ec && reply.after_written) {
      reply.after_written();
    }
    if (write_ec || !message.keep_alive()) {
      break;
    }
  }
  co_await finish(stream);
}

asio::awaitable<void> serve_tls(tcp::socket socket, std::shared_ptr<ServerState> state,
                                long connection) {
  TlsStream stream(std::move(socket), *state->options.tls);
  // The handshake needs a deadline of its own, since serve sets one only when it starts to read a
  // request.
  stream.next_layer().expires_after(kRequestTimeout);
  if (auto [ec] = co_await stream.async_handshake(asio::ssl::stream_base::server, kNoThrow); ec) {
    co_return;
  }
  co_await serve(std::move(stream), std::move(state), connection);
}

asio::awaitable<void> accept_loop(std::shared_ptr<ServerState> state) {
  for (;;) {
    auto [ec, socket] = co_await state->acceptor.async_accept(kNoThrow);
    // Closing the acceptor ends the loop. Other accept errors concern a single attempt, so the
    // loop goes on with the next one.
    if (ec == asio::error::operation_aborted || !state->acceptor.is_open()) {
      co_return;
    }
    if (ec) {
      continue;
    }
    // Numbers start at 1 and are given out before the TLS handshake, so a failed handshake uses
    // one up too.
    long connection = ++state->connections;
    auto executor = socket.get_executor();
    if (state->options.tls) {
      asio::co_spawn(executor, serve_tls(std::move(socket), state, connection), asio::detached);
    } else {
      asio::co_spawn(executor, serve(PlainStream(std::move(socket)), state, connection),
                     asio::detached);
    }
  }
}

}  // namespace

// Opens, binds and listens before returning, so a taken port shows up in the Result. Each step
// runs only if the one before succeeded, which keeps the first error for the message. Connections
// are served once the caller runs io.
Result<std::unique_ptr<Server>> Server::start(asio::io_context& io, Scenario scenario,
                                              ServerOptions options) {
  auto state = std::make_shared<ServerState>(io, std::move(scenario), std::move(options));
  beast::error_code ec;
  auto address = asio::ip::make_address(state->options.address, ec);
  if (ec) {
    return BrokerError::config(
        fmt::format("bad listen address {}: {}", state->options.address, ec.message()));
  }
  tcp::endpoint endpoint(address, state->options.port);
  state->acceptor.open(endpoint.protocol(), ec);
  if (!ec) {
    // Must be set before bind to have an effect; it allows a restart on a port that still has old
    // connections winding down.
    state->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  }
  if (!ec) {
    state->acceptor.bind(endpoint, ec);
  }
  if (!ec) {
    state->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  }
  if (ec) {
    return BrokerError::io(fmt::format("cannot listen on {}:{}: {}", state->options.address,
                                       state->options.port, ec.message()));
  }
  asio::co_spawn(io, accept_loop(state), asio::detached);
  return std::unique_ptr<Server>(new Server(std::move(state)));
}

// Closing the acceptor makes the pending accept fail and ends the accept loop. Open connections
// are not cut: they hold the state themselves and run on until they finish or the io_context
// stops.
Server::~Server() {
  beast::error_code ignored;
  state_->acceptor.close(ignored);
}

// Asks the socket rather than the options, so port 0 in the options gives the port the system
// picked.
unsigned short Server::port() const {
  return state_->acceptor.local_endpoint().port();
}

// The path follows the port without a separator, which works because base_path is either empty or
// starts with "/".
std::string Server::base_url() const {
  return fmt::format("{}://{}:{}{}", state_->options.tls ? "https" : "http",
                     state_->options.address, port(), state_->base_path);
}

}  // namespace quorvane::sandbox::dxtrade
