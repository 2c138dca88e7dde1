/*
 * Builds each diagnostic line as one string for a single fwrite, and turns JSON values into text
 * fit for such lines.
 */
#include "dxtrade/push/ws_diagnostics.hpp"

#include <cstdio>

namespace quorvane {

void write_ws_line(std::string_view text) {
  std::string line;
  // Six is the five characters of "[ws] " plus the line break.
  line.reserve(text.size() + 6);
  line += "[ws] ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string compact_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quorvane
