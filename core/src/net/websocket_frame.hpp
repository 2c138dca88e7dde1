#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane {

// RFC 6455 frame opcodes.
enum class Opcode : std::uint8_t {
  Continuation = 0x0,
  Text = 0x1,
  Binary = 0x2,
  Close = 0x8,
  Ping = 0x9,
  Pong = 0xA,
};

bool is_control(Opcode opcode);

struct Frame {
  bool fin = true;
  Opcode opcode = Opcode::Text;
  std::string payload;
};

enum class FrameDecodeStatus { Complete, NeedMore, Invalid };

struct FrameDecode {
  FrameDecodeStatus status = FrameDecodeStatus::NeedMore;
  Frame frame;               // when Complete
  std::size_t consumed = 0;  // bytes of the input the frame took, when Complete
  std::size_t header = 0;    // bytes before the payload, when Complete
  std::size_t needed = 0;    // the whole frame's size, on NeedMore once its header is in
  std::string problem;       // when Invalid
};

// Whether a complete frame's payload is copied into `frame.payload` or left
// in the input for the caller to take (bytes header..consumed).
enum class PayloadCopy { Copy, Leave };

// Decodes the first frame a server sent from the front of `bytes`. Server
// frames are never masked and carry no extension bits; control frames are
// final and short. Payloads above max_payload are refused.
FrameDecode decode_server_frame(std::string_view bytes, std::size_t max_payload,
                                PayloadCopy copy = PayloadCopy::Copy);

// A final client frame; clients always mask.
std::string encode_client_frame(Opcode opcode, std::string_view payload,
                                const std::array<unsigned char, 4>& mask);

}  // namespace quorvane
