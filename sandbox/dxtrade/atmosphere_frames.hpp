#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::sandbox::dxtrade {

// Atmosphere with message-size tracking puts "length|" in front of every
// message, the length counted in UTF-16 code units as a JavaScript client
// measures strings.
std::string length_prefixed(std::string_view message);

// The first frame of a push connection: tracking id, heartbeat interval in
// milliseconds and the padding character, each followed by "|", the whole
// length-prefixed.
std::string protocol_handshake_frame(std::string_view tracking_id, long heartbeat_interval_ms);

// The heartbeat an Atmosphere server sends at the announced interval.
std::string heartbeat_frame();

// Several length-prefixed messages written into one frame.
std::string batched_frame(const std::vector<std::string>& messages);

}  // namespace quorvane::sandbox::dxtrade
