#pragma once

#include <optional>
#include <string_view>

#include "dxtrade/push/push_message.hpp"

namespace quorvane {

// ORDERS and POSITIONS carry an account's whole list in one message: tens of
// thousands of records on a large account. Reads such a message record by
// record straight from its text, without a document of the whole message,
// which would take several times the text's size and most of the time.
// Nothing for every other message, and wherever the text holds anything the
// envelope and record readers would take differently or refuse; the caller
// then reads it through parse_ws_envelope and decode_push_message, which give
// the same message (or the same failure and diagnostics).
std::optional<PushMessage> read_listing_message(std::string_view text);

}  // namespace quorvane
