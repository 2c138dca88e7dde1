#pragma once

#include <vector>

#include "dxtrade/push/push_records.hpp"
#include "models/records.hpp"

namespace quorvane {

// QUOTE elements as quotes: bid, ask, last = "markPrice", time = "date".
// Elements without a symbol are dropped.
std::vector<Quote> quotes_from(const std::vector<QuoteWire>& wires);

// TRADE elements as quotes: last = "last", time = "time", last size =
// "quantity", volume = "volume", no bid or ask.
// Elements without a symbol are dropped.
std::vector<Quote> quotes_from(const std::vector<TradeWire>& wires);

}  // namespace quorvane
