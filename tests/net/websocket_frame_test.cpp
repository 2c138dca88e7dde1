#include "net/websocket_frame.hpp"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (int value : values) {
    text.push_back(static_cast<char>(value));
  }
  return text;
}

TEST(WebSocketFrame, DecodesServerFramesOrExplainsWhyNot) {
  struct Case {
    std::string name;
    std::string input;
    FrameDecodeStatus status;
    Opcode opcode = Opcode::Text;
    bool fin = true;
    std::string payload = {};
    std::size_t consumed = 0;
  };
  const std::string long_payload(300, 'x');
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
    if (c.status == FrameDecodeStatus::Invalid) {
      EXPECT_FALSE(decode.problem.empty()) << c.name;
    }
  }
}

TEST(WebSocketFrame, ClientFramesAreMaskedWithTheGivenKey) {
  const std::array<unsigned char, 4> mask = {0x37, 0xfa, 0x21, 0x3d};
  // The masked "Hello" example of the WebSocket protocol's own text.
  EXPECT_EQ(encode_client_frame(Opcode::Text, "Hello", mask),
            bytes({0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58}));
  EXPECT_EQ(encode_client_frame(Opcode::Close, "", mask),
            bytes({0x88, 0x80, 0x37, 0xfa, 0x21, 0x3d}));
  const std::string big(70000, 'a');
  const std::string frame = encode_client_frame(Opcode::Binary, big, mask);
  EXPECT_EQ(frame.substr(0, 10), bytes({0x82, 0xFF, 0, 0, 0, 0, 0, 0x01, 0x11, 0x70}));
  EXPECT_EQ(frame.size(), 10u + 4u + big.size());
}

}  // namespace
}  // namespace quorvane
