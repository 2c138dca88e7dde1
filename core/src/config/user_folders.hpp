#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "broker/result.hpp"

namespace quorvane {

enum class PathRule { AnyPath, AbsoluteOnly };

// The folder an environment variable names. Unset or empty does not count
// (it would silently mean the current directory), nor a relative path where
// the rule asks for an absolute one, as the XDG folder variables do.
std::optional<std::filesystem::path> folder_from_environment(const char* name, PathRule rule);

// The value of an environment variable as a path, none when it is unset or
// empty (one file per platform: on Windows the variable is read as UTF-16).
std::optional<std::filesystem::path> environment_path(const char* name);

// The folder that holds the program's configuration folder `quorvane`:
// APPDATA when set, else the platform's own (XDG_CONFIG_HOME or ~/.config
// on POSIX systems, the roaming application data known folder on Windows).
std::optional<std::filesystem::path> application_data_folder();

// The folder of the program's own records such as the journal, below which
// `quorvane` goes: XDG_STATE_HOME or ~/.local/state on POSIX systems,
// LOCALAPPDATA (or its known folder) on Windows. The error says what is
// missing.
Result<std::filesystem::path> application_state_folder();

// A path as UTF-8 text, for messages, and a path from UTF-8 text (a
// command-line argument); on Windows paths are UTF-16 underneath.
std::string path_text(const std::filesystem::path& path);
std::filesystem::path path_from_text(std::string_view text);

}  // namespace quorvane
