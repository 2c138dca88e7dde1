#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "net/websocket_frame.hpp"

namespace quorvane {

// The size a fragmented message will have at least, judged from its first
// fragment; 0 when it cannot tell or the size is past `limit`. Known in
// advance, a message of megabytes is joined into room made once instead of
// regrown as fragments come.
using MessageSizeHint =
    std::function<std::size_t(std::string_view first_fragment, std::size_t limit)>;

// What ServerFrameReader::next found.
struct ServerRead {
  enum class Kind {
    NeedMore,  // no whole message or control frame buffered yet
    Message,   // `frame` is a whole Text or Binary message, fragments joined
    Control,   // `frame` is a Ping, Pong or Close frame
    Invalid,   // `problem` says what; the stream cannot be read any further
  };
  Kind kind = Kind::NeedMore;
  Frame frame;
  std::string problem;
};

// Reads what a WebSocket server sends, bytes in as they arrive: cuts frames
// off the front and joins the data frames of a fragmented message. A Text
// message must be valid UTF-8; a Close frame carries no payload or at least
// a status code. After Invalid every later call is Invalid too.
class ServerFrameReader {
 public:
  ServerFrameReader(std::size_t max_frame_payload, std::size_t max_message,
                    MessageSizeHint size_hint = {})
      : max_frame_payload_(max_frame_payload),
        max_message_(max_message),
        size_hint_(std::move(size_hint)) {}

  void append(std::string_view bytes);
  ServerRead next();

 private:
  ServerRead invalid(std::string problem);
  // The payload of the complete frame at start_, which then moves past it.
  std::string take_payload(std::size_t header, std::size_t consumed);
  // Removes the bytes of frames already taken from the buffer.
  void drop_taken();
  // The message a data frame completes, if any; sets problem_ on a fault.
  std::optional<Frame> join(Frame frame);

  std::size_t max_frame_payload_;
  std::size_t max_message_;
  MessageSizeHint size_hint_;
  std::string received_;
  std::size_t start_ = 0;  // where the first frame not yet taken begins
  std::optional<Opcode> fragment_opcode_;
  std::string fragments_;
  std::optional<std::string> problem_;
};

}  // namespace quorvane
