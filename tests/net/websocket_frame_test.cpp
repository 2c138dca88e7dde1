/*
 * Tests the WebSocket frame code at three levels. decode_server_frame is given single frames,
 * ServerFrameReader is given byte streams that it must turn into whole messages and control
 * frames, and encode_client_frame is compared with exact bytes. Expected header bytes are spelled
 * out by hand, so the tests do not rely on the encoder to check the decoder. The reader keeps
 * state between calls, so each combination of case, piece size and hint gets a new one.
 */
#include "net/websocket_frame.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "net/websocket_reader.hpp"

namespace quorvane {
namespace {

// Builds the string byte by byte, so zero bytes are kept; a plain literal converted to a string
// would end at the first one.
std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (int value : values) {
    text.push_back(static_cast<char>(value));
  }
  return text;
}

TEST(WebSocketFrame, DecodesServerFramesOrExplainsWhyNot) {
  // The defaults serve the NeedMore and Invalid rows, whose frame fields are not compared.
  struct Case {
    std::string name;
    std::string input;
    FrameDecodeStatus status;
    Opcode opcode = Opcode::Text;
    bool fin = true;
    std::string payload = {};
    std::size_t consumed = 0;
  };
  // 300 is above 125, the largest length that fits in the second header byte, so this payload
  // needs the 16-bit form: 0x7E, then 0x01 0x2C, which is 300. Four header bytes plus 300 give the
  // 304 consumed.
  const std::string long_payload(300, 'x');
  // In the first byte 0x80 marks the last fragment and the low four bits are the opcode, so 0x81
  // is a whole text and 0x01 a first fragment. "rest" stays unconsumed: 2 header bytes plus "hi"
  // make 4. Control frames may hold at most 125 bytes, so the ping announcing 126 is refused from
  // its header alone. So is the last row, whose 64-bit length is 2^32 against a limit of 2^20.
  const std::vector<Case> cases = {
      {"empty", "", FrameDecodeStatus::NeedMore},
      {"text", bytes({0x81, 0x02}) + "hi" + "rest", FrameDecodeStatus::Complete, Opcode::Text, true,
       "hi", 4},
      {"partial payload", bytes({0x81, 0x05}) + "hi", FrameDecodeStatus::NeedMore},
      {"first fragment", bytes({0x01, 0x01}) + "a", FrameDecodeStatus::Complete, Opcode::Text,
       false, "a", 3},
      {"16-bit length", bytes({0x82, 0x7E, 0x01, 0x2C}) + long_payload, FrameDecodeStatus::Complete,
       Opcode::Binary, true, long_payload, 304},
      {"16-bit length incomplete", bytes({0x82, 0x7E, 0x01}), FrameDecodeStatus::NeedMore},
      {"close without payload", bytes({0x88, 0x00}), FrameDecodeStatus::Complete, Opcode::Close,
       true, "", 2},
      {"masked", bytes({0x81, 0x81, 1, 2, 3, 4, 0x60}), FrameDecodeStatus::Invalid},
      {"reserved bit", bytes({0xC1, 0x00}), FrameDecodeStatus::Invalid},
      {"unknown opcode", bytes({0x83, 0x00}), FrameDecodeStatus::Invalid},
      {"fragmented ping", bytes({0x09, 0x00}), FrameDecodeStatus::Invalid},
      {"long ping", bytes({0x89, 0x7E, 0x00, 0x7E}), FrameDecodeStatus::Invalid},
      {"over the limit", bytes({0x81, 0x7F, 0, 0, 0, 1, 0, 0, 0, 0}), FrameDecodeStatus::Invalid},
  };
  for (const auto& c : cases) {
    const FrameDecode decode = decode_server_frame(c.input, 1 << 20);
    EXPECT_EQ(decode.status, c.status) << c.name;
    if (c.status == FrameDecodeStatus::Complete) {
      EXPECT_EQ(decode.frame.opcode, c.opcode) << c.name;
      EXPECT_EQ(decode.frame.fin, c.fin) << c.name;
      EXPECT_EQ(decode.frame.payload, c.payload) << c.name;
      EXPECT_EQ(decode.consumed, c.consumed) << c.name;
    }
    // Invalid must carry an explanation, but its wording is not fixed at this level.
    if (c.status == FrameDecodeStatus::Invalid) {
      EXPECT_FALSE(decode.problem.empty()) << c.name;
    }
  }
}

// What a reader makes of `input` appended `piece` bytes at a time: the
// messages and control frames ("text:…", "binary:…", "control:…") in order,
// and the fault that stopped it, if any.
std::pair<std::vector<std::string>, std::string> read_in_pieces(ServerFrameReader& reader,
                                                                const std::string& input,
                                                                std::size_t piece) {
  std::vector<std::string> reads;
  std::string problem;
  // Stops at the first fault, leaving later pieces unread. substr shortens the last piece when the
  // input does not divide evenly; piece must not be zero, or the loop would never advance.
  for (std::size_t at = 0; at < input.size() && problem.empty(); at += piece) {
    reader.append(std::string_view(input).substr(at, piece));
    // One piece can complete several frames, so the reader is drained until it asks for more
    // before the next append.
    for (ServerRead read = reader.next(); read.kind != ServerRead::Kind::NeedMore;
         read = reader.next()) {
      if (read.kind == ServerRead::Kind::Invalid) {
        problem = read.problem;
        break;
      }
      // Control is tested before the opcode, so anything that is neither control nor text is
      // labelled binary.
      const bool control = read.kind == ServerRead::Kind::Control;
      const bool text = read.frame.opcode == Opcode::Text;
      reads.push_back((control ? "control:" : text ? "text:" : "binary:") + read.frame.payload);
    }
  }
  return {reads, problem};
}

// Bytes a server sent, whole or in pieces that cut frames anywhere, end in these messages and
// control frames, or in the fault that stops the stream.
TEST(ServerFrameReader, JoinsMessagesPassesControlFramesAndStopsAtFaults) {
  struct Case {
    std::string name;
    std::string input;
    std::vector<std::string> reads;  // "text:…", "binary:…", "control:…" in order
    std::string problem = {};        // empty: the stream is still readable
  };
  // The reader below allows 8 bytes per frame and 10 per message. "123456" and "78901" each fit in
  // a frame, but together they make 11 and break the message limit; nine bytes in one frame
  // already break the frame limit. A ping inside a fragmented text is delivered before the text,
  // and a close payload needs two bytes for its status code, so one byte is malformed.
  const std::vector<Case> cases = {
      {"fragments with a ping between",
       bytes({0x01, 0x02}) + "he" + bytes({0x89, 0x01}) + "p" + bytes({0x80, 0x02}) + "y!",
       {"control:p", "text:hey!"}},
      {"binary then close",
       bytes({0x82, 0x01, 0xFF, 0x88, 0x02, 0x03, 0xE8}),
       {"binary:\xFF", "control:\x03\xE8"}},
      {"continuation without a message",
       bytes({0x80, 0x00}),
       {},
       "continuation frame without a message"},
      {"a message inside a fragmented one",
       bytes({0x01, 0x01}) + "a" + bytes({0x81, 0x00}),
       {},
       "a new message started inside a fragmented one"},
      {"message past the limit",
       bytes({0x01, 0x06}) + "123456" + bytes({0x80, 0x05}) + "78901",
       {},
       "message exceeds the size limit"},
      {"text that is not UTF-8", bytes({0x81, 0x01, 0xC3}), {}, "text message is not valid UTF-8"},
      {"close with one byte", bytes({0x88, 0x01, 0x03}), {}, "malformed close frame"},
      {"frame past the limit",
       bytes({0x82, 0x09}) + "123456789",
       {},
       "frame of 9 bytes exceeds the limit of 8"},
  };
  // What a size hint says changes room made, never what is read.
  const std::vector<std::pair<std::string, MessageSizeHint>> hints = {
      {"no hint", {}},
      {"hint of the limit", [](std::string_view, std::size_t limit) { return limit; }},
      {"hint too small", [](std::string_view, std::size_t) { return std::size_t{1}; }},
  };
  for (const Case& c : cases) {
    // Pieces of 1, 3 and 7 bytes cut through headers as well as payloads, while the full size
    // delivers everything in one append.
    for (const std::size_t piece :
         {c.input.size(), std::size_t{1}, std::size_t{3}, std::size_t{7}}) {
      for (const auto& [hint_name, hint] : hints) {
        SCOPED_TRACE(c.name + " in pieces of " + std::to_string(piece) + ", " + hint_name);
        ServerFrameReader reader(/*max_frame_payload=*/8, /*max_message=*/10, hint);
        const auto [reads, problem] = read_in_pieces(reader, c.input, piece);
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(problem, c.problem);
        if (!c.problem.empty()) {
          // A fault is permanent: asking again without new bytes still gives Invalid.
          EXPECT_EQ(reader.next().kind, ServerRead::Kind::Invalid);
        }
      }
    }
  }
}

TEST(WebSocketFrame, ClientFramesAreMaskedWithTheGivenKey) {
  const std::array<unsigned char, 4> mask = {0x37, 0xfa, 0x21, 0x3d};
  // The masked "Hello" example of the WebSocket protocol's own text.
  EXPECT_EQ(encode_client_frame(Opcode::Text, "Hello", mask),
            bytes({0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58}));
  // Even an empty payload carries the mask bit and the four key bytes, so the frame is 6 bytes
  // long.
  EXPECT_EQ(encode_client_frame(Opcode::Close, "", mask),
            bytes({0x88, 0x80, 0x37, 0xfa, 0x21, 0x3d}));
  // 70000 does not fit in 16 bits, so the length takes eight bytes: 0x011170 is 70000. 0xFF is the
  // mask bit plus 127, the marker for that form.
  const std::string big(70000, 'a');
  const std::string frame = encode_client_frame(Opcode::Binary, big, mask);
  EXPECT_EQ(frame.substr(0, 10), bytes({0x82, 0xFF, 0, 0, 0, 0, 0, 0x01, 0x11, 0x70}));
  EXPECT_EQ(frame.size(), 10u + 4u + big.size());
}

}  // namespace
}  // namespace quorvane
