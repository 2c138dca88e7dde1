#pragma once

#include <cstddef>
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

// The bytes a frame arriving in fragments will have at least, judged from its
// first fragment: the length prefix there and the message it announces (a
// UTF-16 unit takes one byte or more). 0 without a prefix or past `limit`.
std::size_t announced_frame_size(std::string_view first_fragment, std::size_t limit);

}  // namespace quorvane
