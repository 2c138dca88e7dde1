#pragma once

#include <filesystem>
#include <string>

#include "broker/result.hpp"

namespace quorvane {

// The file's bytes (one file per platform). Errors read
// "Failed to read {path}: {the system's reason}".
Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace quorvane
