#include "config/user_folders.hpp"

namespace quorvane {

std::optional<std::filesystem::path> folder_from_environment(const char* name, PathRule rule) {
  std::optional<std::filesystem::path> folder = environment_path(name);
  if (folder && rule == PathRule::AbsoluteOnly && !folder->is_absolute()) {
    return std::nullopt;
  }
  return folder;
}

std::string path_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path path_from_text(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace quorvane
