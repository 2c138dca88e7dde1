#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvane::ibkr {

// A time as TWS writes it in completed orders and executions,
// "20250425 10:15:02 America/New_York" (or "20250425-10:15:02", or without
// a zone, which is then New York's, TWS's default), as epoch milliseconds;
// absent when the text is none of these or names an unknown zone.
std::optional<std::int64_t> tws_time_ms(std::string_view text);

}  // namespace quorvane::ibkr
