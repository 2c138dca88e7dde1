#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "state/broker_event.hpp"

namespace quorvane {

// A broker event as `watch` prints it, behind the time it arrived (epoch
// milliseconds, written "2027-01-02T23:05:01.123Z"): one text line for each
// record it carries ("… quote AAPL bid 187.40 ask 187.45 last 187.42",
// "… order 5001 BUY 10 MSFT LIMIT 410.50 WORKING filled 0"), or none for
// the push reader's idle ticks.
std::vector<std::string> event_lines(const BrokerEvent& event, std::int64_t time_ms);

// The same event as one JSON object: "event" names its kind ("quote",
// "orders", "positions", "metrics", "accounts", "account_switched",
// "instruments", "locate_destinations", "locate", "default_routes"),
// "time" is when it arrived, and its records follow under their names.
// Null for an idle tick.
nlohmann::json event_json(const BrokerEvent& event, std::int64_t time_ms);

}  // namespace quorvane
