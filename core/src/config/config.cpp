#include "config/config.hpp"

#include <fmt/format.h>

#include <system_error>
#include <utility>

#include "config/config_reader.hpp"
#include "config/credential_migration.hpp"
#include "config/user_folders.hpp"
#include "config/whole_file.hpp"
#include "text/utf8.hpp"

namespace quorvane {

std::vector<HotkeyBinding> default_hotkeys() {
  return {
      {"Shift+!", "limit_buy", 1.0, std::nullopt},
      {"Shift+@", "limit_buy", 2.0, std::nullopt},
      {"Alt+1", "limit_sell", 1.0, 0.05},
      {"Alt+2", "limit_sell", 2.0, 0.05},
      {"Shift+C", "close_half", std::nullopt, std::nullopt},
      {"Shift+X", "close_position", std::nullopt, std::nullopt},
  };
}

Result<std::filesystem::path> default_config_path() {
  const std::optional<std::filesystem::path> folder = application_data_folder();
  if (!folder) {
    return BrokerError::config("Cannot determine APPDATA directory");
  }
  return *folder / "quorvane" / "config.toml";
}

Result<Config> load_config(const std::optional<std::string>& path, CredentialStore& store) {
  std::filesystem::path file;
  if (path) {
    file = path_from_text(*path);
  } else {
    auto default_path = default_config_path();
    if (!default_path) {
      return std::move(default_path).error();
    }
    file = std::move(*default_path);
  }
  const std::string shown = path_text(file);

  std::error_code missing;
  const std::filesystem::file_status metadata = std::filesystem::status(file, missing);
  if (missing) {
    return BrokerError::config(
        fmt::format("Config file not found: {0}. Copy config.example.toml to {0}", shown));
  }
  auto text = read_whole_file(file);
  if (!text) {
    return std::move(text).error();
  }
  if (!is_valid_utf8(*text)) {
    return BrokerError::config(
        fmt::format("Failed to read {}: stream did not contain valid UTF-8", shown));
  }
  auto config = read_config_toml(*text);
  if (!config) {
    return BrokerError::config(
        fmt::format("Failed to parse {}: {}", shown, std::move(config).error().message()));
  }

  // The returned Config never carries the secrets, whatever happens next.
  const std::optional<std::string> username = std::exchange(config->broker.username, std::nullopt);
  const std::optional<std::string> password = std::exchange(config->broker.password, std::nullopt);
  if (username && password && !username->empty() && !password->empty()) {
    // Best effort: on failure the file keeps both and the next load retries.
    auto moved = migrate_credentials(*config, *username, *password, file, store);
    if (!moved && store_unreachable(moved.error())) {
      using std::filesystem::perms;
      const bool owner_only =
          (metadata.permissions() & (perms::group_all | perms::others_all)) == perms::none;
      config->file_credentials =
          FileCredentials{file, *username, *password, moved.error().message(), owner_only};
    }
  }
  return config;
}

}  // namespace quorvane
