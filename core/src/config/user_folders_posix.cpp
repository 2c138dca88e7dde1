#include <cstdlib>

#include "config/user_folders.hpp"

namespace quorvane {

std::optional<std::filesystem::path> environment_path(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    return std::nullopt;
  }
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> application_data_folder() {
  if (auto folder = folder_from_environment("APPDATA", PathRule::AnyPath)) {
    return folder;
  }
  if (auto folder = folder_from_environment("XDG_CONFIG_HOME", PathRule::AbsoluteOnly)) {
    return folder;
  }
  if (auto home = folder_from_environment("HOME", PathRule::AnyPath)) {
    return *home / ".config";
  }
  return std::nullopt;
}

Result<std::filesystem::path> application_state_folder() {
  if (auto state = folder_from_environment("XDG_STATE_HOME", PathRule::AbsoluteOnly)) {
    return *state;
  }
  if (auto home = folder_from_environment("HOME", PathRule::AnyPath)) {
    return *home / ".local" / "state";
  }
  return BrokerError::config("Cannot determine the state directory: HOME is not set");
}

}  // namespace quorvane
