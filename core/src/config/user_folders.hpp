#pragma once

#include <filesystem>
#include <optional>

namespace quorvane {

enum class PathRule { AnyPath, AbsoluteOnly };

// The folder an environment variable names. Unset or empty does not count
// (it would silently mean the current directory), nor a relative path where
// the rule asks for an absolute one, as the XDG folder variables do.
std::optional<std::filesystem::path> folder_from_environment(const char* name, PathRule rule);

}  // namespace quorvane
