#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "broker/result.hpp"
#include "net/header_list.hpp"
#include "net/websocket_reader.hpp"

namespace quorvane {

struct WebSocketOptions {
  // Bounds each step of opening (resolve, connect, TLS, upgrade) and each write.
  std::chrono::milliseconds io_timeout{15000};
  // How long closing waits for the server to answer the close frame.
  std::chrono::milliseconds close_timeout{2000};
  MessageSizeHint message_size_hint;
};

struct WebSocketRead {
  enum class Kind { Text, Binary, Ping, Pong, Close, TimedOut, Failed };
  Kind kind = Kind::Failed;
  // The message for Text and Binary, the reason for Failed.
  std::string data;
};

// A client WebSocket over TCP (ws://) or verified TLS (wss://). It owns the
// upgrade exchange and the framing, so keys and masks come from the
// cryptographic generator. One owner at a time; not for concurrent use.
class WebSocketConnection {
 public:
  // Sends the upgrade with exactly the given headers in order, followed by a
  // fresh Sec-WebSocket-Key, follows up to three redirects and checks the
  // answer. Errors are WebSocket errors; a request that cannot be built reads
  // "Failed to build WS request: …".
  static Result<WebSocketConnection> open(const std::string& url, const HeaderList& headers,
                                          const WebSocketOptions& options = {});

  WebSocketConnection(WebSocketConnection&&) noexcept;
  WebSocketConnection& operator=(WebSocketConnection&&) noexcept;
  ~WebSocketConnection();

  // How long read() waits for a whole message. A timed-out read loses
  // nothing: bytes that arrive later are part of the next read.
  void set_read_timeout(std::chrono::milliseconds timeout);

  // The next message. Pings are answered before they are returned; a close
  // frame is answered and ends the connection. Failed means the connection
  // is unusable.
  WebSocketRead read();

  // Sends a close frame without a status code, waits briefly for the
  // server's answer and closes the socket. Errors are ignored.
  void close_without_status();

 private:
  struct Impl;
  explicit WebSocketConnection(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvane
