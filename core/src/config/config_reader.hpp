#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "broker/result.hpp"
#include "config/config.hpp"

namespace quorvane {

// A key that no record declares, by its path from the top of the file
// ("acount", "broker.timeout", "hotkeys[2].quantty"), and the line it is on.
struct UnknownKey {
  std::string path;
  std::size_t line = 0;
  friend bool operator==(const UnknownKey&, const UnknownKey&) = default;
};

struct ConfigReading {
  Config config;
  // In the order of the file.
  std::vector<UnknownKey> unknown_keys;
};

// Reads TOML text into a Config, filling every default, and lists the keys
// no record declares, which are otherwise ignored. A failure carries the
// reader's message, with the line and column it refers to, in a Config error.
Result<ConfigReading> read_config_document(std::string_view text);

// The Config alone.
Result<Config> read_config_toml(std::string_view text);

}  // namespace quorvane
