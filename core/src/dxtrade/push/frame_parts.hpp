#pragma once

#include <string_view>
#include <vector>

namespace quorvane {

// Cuts one Atmosphere text frame into its parts, each meant to carry one
// message. A run of digits followed by "|" announces the length of the message
// that follows, in UTF-16 code units; such a message is kept whole, whatever
// its strings contain. A message that does not look like JSON (the handshake
// "id|interval|padding|") and any text without a fitting length prefix are cut
// at every "|". The parts view the frame's bytes; empty parts and bare digit
// runs are returned too, for the caller to skip.
std::vector<std::string_view> cut_push_frame(std::string_view frame);

}  // namespace quorvane
