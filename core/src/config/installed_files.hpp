#pragma once

#include <filesystem>
#include <optional>

namespace quorvane {

// The example configuration that the package installs for a program in
// <prefix>/bin: <prefix>/share/doc/quorvane-cli/config.example.toml. None
// when it is not there (a build tree, say) or where this program's own path
// cannot be learnt.
std::optional<std::filesystem::path> installed_example_config();

}  // namespace quorvane
