#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quorvane::testing {

// The journal the program keeps under XDG_STATE_HOME = `state_home`.
std::filesystem::path journal_path(const std::filesystem::path& state_home);

// Its lines, each parsed; a line that is not a whole JSON document fails the
// calling test and is left out. A last line without its line end is torn
// and ignored, as every reader of the journal does.
std::vector<nlohmann::json> journal_lines(const std::filesystem::path& state_home);

// The lines' "outcome" values in order.
std::vector<std::string> journal_outcomes(const std::vector<nlohmann::json>& lines);

}  // namespace quorvane::testing
