/*
 * Opens the WebSocket push stream, gathers a first snapshot from it and then feeds live events to
 * a channel. connect_push_stream reads on the caller's thread in up to two timed phases, applying
 * each message to a BrokerState. The socket it returns is meant to go on to start_event_stream,
 * which moves it into a thread running push_reader_loop. From then on messages become channel
 * events and no longer touch that state. The socket has one owner at a time, so no lock is needed
 * here.
 */
#include "dxtrade/push/push_connection.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "dxtrade/push/frame_parts.hpp"
#include "dxtrade/push/push_dispatch.hpp"
#include "dxtrade/push/push_frame.hpp"

namespace quorvane {

namespace {

using Clock = std::chrono::steady_clock;
using Kind = WebSocketRead::Kind;

// TrackMessageSize=true asks the server for the length prefixes that frame cutting and
// announced_frame_size rely on.
constexpr const char* kConnectorQuery =
    "/client/connector?X-Atmosphere-tracking-id=0&X-Atmosphere-Framework=2.3.2-javascript"
    "&X-Atmosphere-Transport=websocket&X-Atmosphere-TrackMessageSize=true"
    "&Content-Type=text%2Fx-gwt-rpc%3B+charset%3DUTF-8&X-atmo-protocol=true"
    "&sessionState=dx-new&guest-mode=false";

// The search resumes behind the inserted text, so a replacement is not itself searched again.
// `from` must not be empty, since the empty text is found at every position and the loop would not
// end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Phase one waits for ACCOUNTS and takes every announced tracking id; the
// phase after it keeps an id already taken and ignores further ACCOUNTS.
enum class CollectionPhase { UntilAccounts, AfterAccounts };

// Applies one frame; true when it held a decoded ACCOUNTS message.
bool collect_frame(const std::string& text, BrokerState& state, std::string& tracking_id,
                   CollectionPhase phase) {
  PushFrame frame = parse_push_frame(text);
  if (frame.tracking_id && (phase == CollectionPhase::UntilAccounts || tracking_id.empty())) {
    tracking_id = *frame.tracking_id;
  }
  bool saw_accounts = false;
  for (auto& message : frame.messages) {
    // The kind has to be looked at before the message is moved into the state. Messages behind
    // ACCOUNTS in the same frame are still applied.
    saw_accounts = saw_accounts || std::holds_alternative<push::Accounts>(message);
    apply_push_message(state, std::move(message));
  }
  return saw_accounts;
}

// AccountsSeen can come only from the UntilAccounts phase, and it alone leads to the second phase.
enum class PhaseEnd { Deadline, AccountsSeen, StreamEnded };

// Reads until the deadline; every read ends at the deadline at the latest.
PhaseEnd collect_until(WebSocketConnection& socket, Clock::time_point deadline,
                       std::chrono::milliseconds read_timeout, BrokerState& state,
                       std::string& tracking_id, CollectionPhase phase) {
  while (Clock::now() < deadline) {
    // Rounded up, so that 0.4 ms left becomes a timeout of 1 ms; a plain cast would make it 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    socket.set_read_timeout(std::min(read_timeout, left));
    WebSocketRead read = socket.read();
    switch (read.kind) {
      case Kind::Text:
        // collect_frame must stand first: it applies the frame, and with the operands swapped the
        // short circuit would skip that in the second phase.
        if (collect_frame(read.data, state, tracking_id, phase) &&
            phase == CollectionPhase::UntilAccounts) {
          return PhaseEnd::AccountsSeen;
        }
        break;
      case Kind::Close:
      case Kind::Failed:
        return PhaseEnd::StreamEnded;
      // A timed-out read does not end the phase; the loop condition decides whether the deadline
      // has passed.
      case Kind::TimedOut:
      case Kind::Binary:
      case Kind::Ping:
      case Kind::Pong:
        break;
    }
  }
  return PhaseEnd::Deadline;
}

}  // namespace

// The connector path starts with a slash, so the base URL should not end in one. A base without
// either http scheme is used unchanged.
std::string push_stream_url(const std::string& base_url) {
  const std::string ws_base =
      replace_all(replace_all(base_url, "https://", "wss://"), "http://", "ws://");
  return ws_base + kConnectorQuery;
}

std::string push_host_value(const std::string& base_url) {
  std::string_view rest = base_url;
  if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) {
    rest = rest.substr(scheme + 3);
    rest = rest.substr(0, rest.find("://"));
  }
  // Everything from the first slash on is dropped: "host:8443/app" gives "host:8443". Without a
  // slash, find returns npos and the whole rest is kept.
  return std::string(rest.substr(0, rest.find('/')));
}

HeaderList push_upgrade_headers(const std::string& base_url, const std::string& cookie_header) {
  return {{"Host", push_host_value(base_url)},
          {"Cookie", cookie_header},
          {"Origin", base_url},
          {"Connection", "Upgrade"},
          {"Upgrade", "websocket"},
          {"Sec-WebSocket-Version", "13"}};
}

Result<PushConnection> connect_push_stream(const std::string& base_url,
                                           const std::string& cookie_header,
                                           const PushSettings& settings) {
  WebSocketOptions options;
  options.io_timeout = settings.socket_io_timeout;
  // The snapshot's ORDERS and POSITIONS messages run to megabytes in
  // fragments of a few kilobytes.
  options.message_size_hint = announced_frame_size;
  auto opened = WebSocketConnection::open(push_stream_url(base_url),
                                          push_upgrade_headers(base_url, cookie_header), options);
  if (!opened) {
    return std::move(opened).error();
  }
  PushConnection connection{new_state(), std::string(), std::move(opened).value()};
  // A deadline or an early end of the stream is no error here: the second phase is skipped and the
  // state gathered so far is returned.
  const PhaseEnd first = collect_until(connection.socket, Clock::now() + settings.collection_window,
                                       settings.collection_read_timeout, connection.state,
                                       connection.tracking_id, CollectionPhase::UntilAccounts);
  if (first == PhaseEnd::AccountsSeen) {
    collect_until(connection.socket, Clock::now() + settings.after_accounts,
                  settings.collection_read_timeout, connection.state, connection.tracking_id,
                  CollectionPhase::AfterAccounts);
  }
  // The last collecting read may have left a timeout cut down to the end of its phase, so the full
  // one is restored.
  connection.socket.set_read_timeout(settings.collection_read_timeout);
  connection.state.connection_status = "Connected";
  return connection;
}

void push_reader_loop(WebSocketConnection socket, ChannelSender<BrokerEvent> events) {
  for (bool running = true; running;) {
    WebSocketRead read = socket.read();
    switch (read.kind) {
      case Kind::Text:
        // The loop variable's range is a member of the temporary frame, which keeps that frame
        // alive until the loop is done.
        for (auto& message : parse_push_frame(read.data).messages) {
          for (auto& event : push_message_events(std::move(message))) {
            // Once a send fails, the && skips the remaining sends of this frame, and the outer
            // loop then stops.
            running = running && events.send(std::move(event));
          }
        }
        break;
      case Kind::TimedOut:
        // On a quiet stream this send is also how the thread notices that the receiver is gone.
        running = events.send(event::Idle{});
        break;
      case Kind::Close:
      case Kind::Failed:
        running = false;
        break;
      case Kind::Binary:
      case Kind::Ping:
      case Kind::Pong:
        break;
    }
  }
  socket.close_without_status();
}

Result<EventStream> start_event_stream(WebSocketConnection socket, const PushSettings& settings) {
  // Set before the move below, after which this function no longer holds the socket.
  socket.set_read_timeout(settings.reader_read_timeout);
  auto [sender, receiver] = make_channel<BrokerEvent>();
  try {
    // The constructor throws std::system_error when no thread can be started. The socket was taken
    // by value and is not handed back, so the caller needs a new connection after that error.
    std::thread reader(push_reader_loop, std::move(socket), std::move(sender));
    // The thread object is handed on because destroying a std::thread that is still joinable
    // terminates the program.
    return EventStream{std::move(receiver), DetachedThread(std::move(reader))};
  } catch (const std::system_error& error) {
    return BrokerError::io(fmt::format("Failed to start the push reader thread: {}", error.what()));
  }
}

}  // namespace quorvane
