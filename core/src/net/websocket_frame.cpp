/*
 * Cuts one server frame off the front of a byte buffer and builds one masked client frame from a
 * payload. Decoding keeps no state between calls: each call parses again from the first byte,
 * answers NeedMore until header and payload are both in, and reports in `consumed` how far the
 * caller may advance. A faulty header is refused as soon as the bytes that show the fault have
 * arrived, without waiting for the payload. Joining fragments is left to the caller.
 */
#include "net/websocket_frame.hpp"

#include <fmt/format.h>

namespace quorvane {

namespace {

constexpr std::size_t kMaxControlPayload = 125;

bool is_known(std::uint8_t opcode) {
  return opcode <= 0x2 || (opcode >= 0x8 && opcode <= 0xA);
}

FrameDecode invalid(std::string problem) {
  FrameDecode decode;
  decode.status = FrameDecodeStatus::Invalid;
  decode.problem = std::move(problem);
  return decode;
}

}  // namespace

bool is_control(Opcode opcode) {
  return static_cast<std::uint8_t>(opcode) >= 0x8;
}

FrameDecode decode_server_frame(std::string_view bytes, std::size_t max_payload, PayloadCopy copy) {
  if (bytes.size() < 2) {
    return {};
  }
  const auto first = static_cast<std::uint8_t>(bytes[0]);
  const auto second = static_cast<std::uint8_t>(bytes[1]);
  if ((first & 0x70) != 0) {
    return invalid("reserved bits set in a frame");
  }
  const std::uint8_t opcode = first & 0x0F;
  if (!is_known(opcode)) {
    return invalid(fmt::format("unknown frame opcode {}", opcode));
  }
  if ((second & 0x80) != 0) {
    return invalid("masked frame from the server");
  }
  const bool fin = (first & 0x80) != 0;
  std::uint64_t length = second & 0x7F;
  std::size_t header = 2;
  if (length == 126 || length == 127) {
    const std::size_t extra = length == 126 ? 2 : 8;
    if (bytes.size() < header + extra) {
      return {};
    }
    // The extended length is big-endian: the bytes 0x01 0x2C give (1 << 8) | 44 = 300.
    length = 0;
    for (std::size_t i = 0; i < extra; ++i) {
      length = (length << 8) | static_cast<std::uint8_t>(bytes[header + i]);
    }
    header += extra;
  }
  if (is_control(static_cast<Opcode>(opcode)) && (!fin || length > kMaxControlPayload)) {
    return invalid("fragmented or oversized control frame");
  }
  // Has to come before `needed` is worked out: the reader reserves that many bytes, so a length
  // over the limit must not get that far.
  if (length > max_payload) {
    return invalid(fmt::format("frame of {} bytes exceeds the limit of {}", length, max_payload));
  }
  FrameDecode decode;
  // The header is known to be in the buffer here, so the subtraction cannot wrap.
  if (bytes.size() - header < length) {
    decode.needed = header + static_cast<std::size_t>(length);
    return decode;
  }
  decode.status = FrameDecodeStatus::Complete;
  decode.frame.fin = fin;
  decode.frame.opcode = static_cast<Opcode>(opcode);
  if (copy == PayloadCopy::Copy) {
    decode.frame.payload = std::string(bytes.substr(header, static_cast<std::size_t>(length)));
  }
  decode.header = header;
  decode.consumed = header + static_cast<std::size_t>(length);
  return decode;
}

std::string encode_client_frame(Opcode opcode, std::string_view payload,
                                const std::array<unsigned char, 4>& mask) {
  std::string frame;
  // The longest header takes 14 bytes: 2 fixed, 8 of extended length and 4 of mask.
  frame.reserve(payload.size() + 14);
  frame.push_back(static_cast<char>(0x80 | static_cast<std::uint8_t>(opcode)));
  const std::uint64_t length = payload.size();
  // The shortest length form that fits is used: 125 sits in the second byte, 126 needs two more
  // bytes and 65536 needs eight.
  if (length < 126) {
    frame.push_back(static_cast<char>(0x80 | length));
  } else if (length <= 0xFFFF) {
    frame.push_back(static_cast<char>(0x80 | 126));
    frame.push_back(static_cast<char>((length >> 8) & 0xFF));
    frame.push_back(static_cast<char>(length & 0xFF));
  } else {
    frame.push_back(static_cast<char>(0x80 | 127));
    for (int shift = 56; shift >= 0; shift -= 8) {
      frame.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
  }
  frame.append(reinterpret_cast<const char*>(mask.data()), mask.size());
  // The mask repeats every four bytes; the server applies the same XOR to get the payload back.
  for (std::size_t i = 0; i < payload.size(); ++i) {
    frame.push_back(static_cast<char>(static_cast<unsigned char>(payload[i]) ^ mask[i % 4]));
  }
  return frame;
}

}  // namespace quorvane
