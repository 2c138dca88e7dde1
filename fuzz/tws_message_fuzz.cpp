// Arbitrary bytes as one gateway message: the first byte picks the server
// version it is read at (every version from the oldest we accept to the
// newest we announce), the rest is the payload behind the frame header.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "tws/decoder.hpp"
#include "tws/records.hpp"
#include "tws/server_versions.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  constexpr int kVersions = tws::kMaxClientVersion - tws::kMinServerVersion + 1;
  const int server_version = tws::kMinServerVersion + data[0] % kVersions;
  const std::string_view payload(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto decoded = tws::decode_message(payload, server_version);
  // A what-if answer's figures are read from the order state's text.
  if (decoded.has_value()) {
    if (const auto* open_order = std::get_if<tws::OpenOrder>(&*decoded)) {
      static_cast<void>(tws::preview_of(open_order->orderState));
    }
  }
  return 0;
}
