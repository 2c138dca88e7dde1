#pragma once

#include "tws/message_ids.hpp"
#include "tws/records.hpp"
#include "tws/wire.hpp"

namespace tws {

// The messages of market data, completed orders, execution listings and
// single-position P&L: reads the body of a `kind` message into `message` and
// returns true, or returns false when `kind` is none of these.
bool read_market_data_message(InMessage kind, FieldReader& r, int server_version,
                              IncomingMessage& message);

// Their names in error texts, or empty for other kinds.
std::string_view market_data_message_name(InMessage kind);

}  // namespace tws
