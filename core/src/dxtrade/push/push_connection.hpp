#pragma once

#include <chrono>
#include <string>

#include "broker/broker_connection.hpp"
#include "broker/event_channel.hpp"
#include "broker/result.hpp"
#include "net/header_list.hpp"
#include "net/websocket_connection.hpp"
#include "state/broker_event.hpp"
#include "state/broker_state.hpp"

namespace quorvane {

// The waits of the push stream. The defaults are the platform client's own;
// tests shorten them.
struct PushSettings {
  // Phase one: how long to wait for the first ACCOUNTS message.
  std::chrono::milliseconds collection_window{12000};
  // Phase two: how long to keep collecting after the frame that held it.
  std::chrono::milliseconds after_accounts{3000};
  // The longest single read while collecting; no read outlasts its phase.
  std::chrono::milliseconds collection_read_timeout{15000};
  // Silence after which the reader thread reports Idle.
  std::chrono::milliseconds reader_read_timeout{5000};
  // Bounds each step of opening the socket and each write.
  std::chrono::milliseconds socket_io_timeout{15000};
};

// The result of connect_push_stream: the first snapshot, the tracking id the
// server announced (empty if none) and the open socket.
struct PushConnection {
  BrokerState state;
  std::string tracking_id;
  WebSocketConnection socket;
};

// The Atmosphere connector address for a session's base URL.
std::string push_stream_url(const std::string& base_url);

// The Host value: the base URL's authority, port included.
std::string push_host_value(const std::string& base_url);

// The upgrade headers in their order; the client adds Sec-WebSocket-Key.
HeaderList push_upgrade_headers(const std::string& base_url, const std::string& cookie_header);

// Opens the push stream and applies everything the server sends in the first
// seconds to a fresh state. Errors are WebSocket errors; a stream that says
// nothing or closes early still counts as connected.
Result<PushConnection> connect_push_stream(const std::string& base_url,
                                           const std::string& cookie_header,
                                           const PushSettings& settings = {});

// Moves the socket into a new reader thread and returns its event receiver.
Result<EventStream> start_event_stream(WebSocketConnection socket,
                                       const PushSettings& settings = {});

// The reader thread's body: turns pushed frames into events until the
// connection ends or the receiver is gone, then closes the socket.
void push_reader_loop(WebSocketConnection socket, ChannelSender<BrokerEvent> events);

}  // namespace quorvane
