// Arbitrary bytes as what a WebSocket server sends after the upgrade, handed
// to the reader in pieces: the first byte sets the piece size, so frames and
// their headers also arrive split. Small limits let the size checks trip.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/websocket_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::size_t piece = data[0] % 64 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  quorvane::ServerFrameReader reader(/*max_frame_payload=*/1024, /*max_message=*/2048);
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    reader.append(bytes.substr(at, std::min(piece, bytes.size() - at)));
    for (;;) {
      const quorvane::ServerRead read = reader.next();
      if (read.kind == quorvane::ServerRead::Kind::NeedMore) {
        break;
      }
      if (read.kind == quorvane::ServerRead::Kind::Invalid) {
        return 0;
      }
    }
  }
  return 0;
}
