/*
 * Settles which file is really to be replaced and in which folder, leaves the replacing to
 * replace_resolved_file, and puts the path in front of any reason that comes back.
 */
#include "config/atomic_file.hpp"

#include <fmt/format.h>

#include <system_error>

#include "config/user_folders.hpp"

namespace quorvane {

Result<void> replace_file_atomically(const std::filesystem::path& path, std::string_view contents) {
  const auto fail = [&](const std::string& reason) {
    return BrokerError::config(fmt::format("Failed to write {}: {}", path_text(path), reason));
  };
  std::error_code error;
  std::filesystem::path target = path;
  // Renaming over the link would destroy it. A link whose target is missing fails in canonical.
  if (std::filesystem::is_symlink(path, error)) {
    target = std::filesystem::canonical(path, error);
    if (error) {
      return fail(error.message());
    }
  }
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  if (auto replaced = replace_resolved_file(target, folder, contents); !replaced) {
    return fail(replaced.error().message());
  }
  return {};
}

}  // namespace quorvane
