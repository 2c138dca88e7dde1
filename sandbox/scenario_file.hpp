#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "broker/result.hpp"

namespace quorvane::sandbox {

// The whole scenario document: a JSON object with one member per broker
// side ("dxtrade", "tws"). A side without its member runs its built-in
// default.
Result<nlohmann::json> load_scenario_file(const std::string& path);

// Writes the text to path through a temporary file and a rename, so a
// reader never sees half of it.
Result<void> write_file_atomically(const std::string& path, const std::string& text);

}  // namespace quorvane::sandbox
