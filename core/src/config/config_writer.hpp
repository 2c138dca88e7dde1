#pragma once

#include <string>

#include "config/config.hpp"

namespace quorvane {

// The Config as TOML, every field under its key in declaration order with
// absent optional values left out. Strings are double-quoted and floats are
// written in their shortest form that reads back to the same value.
// The user name and password are never written.
std::string write_config_toml(const Config& config);

}  // namespace quorvane
