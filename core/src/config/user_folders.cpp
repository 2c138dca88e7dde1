/*
 * Reads a folder path from an environment variable; the empty test precedes the path rule, so
 * AnyPath refuses an empty value too.
 */
#include "config/user_folders.hpp"

#include <cstdlib>

namespace quorvane {

std::optional<std::filesystem::path> folder_from_environment(const char* name, PathRule rule) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    return std::nullopt;
  }
  std::filesystem::path folder(value);
  if (rule == PathRule::AbsoluteOnly && !folder.is_absolute()) {
    return std::nullopt;
  }
  return folder;
}

}  // namespace quorvane
