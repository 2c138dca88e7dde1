#pragma once

#include <string_view>

#include "broker/result.hpp"
#include "config/config.hpp"

namespace quorvane {

// Reads TOML text into a Config, filling every default. Keys no record
// declares are ignored. A failure carries the reader's message, with the line
// and column it refers to, in a Config error.
Result<Config> read_config_toml(std::string_view text);

}  // namespace quorvane
