#pragma once

// Decoding of the messages a gateway sends, laid out for a given server
// version between kMinServerVersion and kMaxClientVersion.

#include <string_view>

#include "tws/records.hpp"
#include "tws/result.hpp"

namespace tws {

// One whole frame payload, message identifier first. A field missing, a
// number that does not parse, or a field left over is an ErrorKind::Protocol
// error naming the message.
Result<IncomingMessage> decode_message(std::string_view payload, int server_version);

// The same into `message`, whose earlier content is replaced; a reader that
// keeps one message for every frame spares moving each large record.
Result<void> decode_message(std::string_view payload, int server_version, IncomingMessage& message);

// Whether `payload` is an open-order message.
bool is_open_order(std::string_view payload);
// An open-order message into `item`, whose earlier content is replaced: a
// reader that hands open orders to a listing reads each where it stays.
Result<void> decode_open_order(std::string_view payload, int server_version, OpenOrdersItem& item);

}  // namespace tws
