/*
 * Builds the sandbox's push frames, all through length_prefixed, so a batch is prefixed messages
 * back to back that a reader separates by their lengths.
 */
#include "dxtrade/atmosphere_frames.hpp"

#include <fmt/format.h>

#include "text/utf8.hpp"

namespace quorvane::sandbox::dxtrade {

namespace {
constexpr std::string_view kPadding = "X";
}

std::string length_prefixed(std::string_view message) {
  return fmt::format("{}|{}", utf16_length(message), message);
}

std::string protocol_handshake_frame(std::string_view tracking_id, long heartbeat_interval_ms) {
  // Id "ab" with 1000 gives "ab|1000|X|", ten units, hence "10|ab|1000|X|".
  return length_prefixed(fmt::format("{}|{}|{}|", tracking_id, heartbeat_interval_ms, kPadding));
}

std::string heartbeat_frame() {
  return length_prefixed(kPadding);
}

std::string batched_frame(const std::vector<std::string>& messages) {
  std::string frame;
  for (const auto& message : messages) {
    frame += length_prefixed(message);
  }
  return frame;
}

}  // namespace quorvane::sandbox::dxtrade
