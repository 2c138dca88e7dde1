#pragma once

// Decodes a test message that must come out as one kind of message.

#include <gtest/gtest.h>

#include "tws/decoder.hpp"
#include "tws/wire.hpp"

namespace tws::testing {

template <typename Message>
Message decode_as(const FieldWriter& w, int server_version) {
  Result<IncomingMessage> decoded = decode_message(w.payload(), server_version);
  EXPECT_TRUE(decoded.has_value()) << (decoded ? "" : decoded.error().message);
  if (!decoded || !std::holds_alternative<Message>(*decoded)) {
    ADD_FAILURE() << "decoded into another message kind";
    return Message{};
  }
  return std::get<Message>(*decoded);
}

}  // namespace tws::testing
