#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// The "[ws]" diagnostic lines of the push stream. Callers ask
// debug_enabled(DebugArea::Push) first, so nothing is formatted while the
// switch is off.
namespace quorvane {

// Writes "[ws] {text}" and a line break to standard error in one write.
void write_ws_line(std::string_view text);

// Compact JSON text; invalid UTF-8 inside a string is replaced, never thrown on.
std::string compact_json(const nlohmann::json& value);

}  // namespace quorvane
