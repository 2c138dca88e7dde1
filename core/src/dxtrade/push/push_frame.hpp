#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dxtrade/push/push_message.hpp"

namespace quorvane {

// One text frame of the push stream, decoded.
struct PushFrame {
  // The first part that looks like an Atmosphere tracking id (36 characters
  // of hexadecimal digits and dashes); only one is taken per frame.
  std::optional<std::string> tracking_id;
  std::vector<PushMessage> messages;  // in the order of the frame's parts
};

// Cuts a frame into its messages (see cut_push_frame) and decodes each one.
// Never fails: a part that is not an envelope is dropped, with a "[ws]"
// diagnostic line while the switch is on.
PushFrame parse_push_frame(std::string_view frame);

}  // namespace quorvane
