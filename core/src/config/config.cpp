/*
 * Loads the settings file and moves a user name and password found in it into the credential
 * store. load_config finds the file, checks and parses it, and prints the unknown keys; a failure
 * up to that point is returned as an error. It then strips the secrets from the Config and hands a
 * complete pair to move_credentials_out, whose outcome reaches the caller through warnings or
 * file_credentials, not as an error.
 */
#include "config/config.hpp"

#include <fmt/format.h>

#include <system_error>
#include <utility>

#include "config/config_reader.hpp"
#include "config/credential_keys.hpp"
#include "config/credential_migration.hpp"
#include "config/installed_files.hpp"
#include "config/user_folders.hpp"
#include "config/whole_file.hpp"
#include "text/utf8.hpp"

namespace quorvane {

namespace {

// A key as the file spells it, with control characters (which a quoted key
// may hold) written as \xHH so that none reaches the terminal.
std::string printable(std::string_view key) {
  std::string shown;
  for (const char c : key) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass the < 0x20 test;
    // the cast prevents that. A tab in a key comes out as \x09.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      shown += fmt::format("\\x{:02X}", byte);
    } else {
      shown += c;
    }
  }
  return shown;
}

// Stores the user name and password found in the file as the pair of the
// configured platform and rewrites the file without them. Best effort: on
// failure the file keeps both and the next load tries again; when the store
// cannot be reached they are kept in `config` for the connect to fall back on.
void move_credentials_out(Config& config, FileCredentials found, CredentialStore& store,
                          std::ostream& warnings) {
  const std::string shown = path_text(found.file);
  if (config.broker.broker_type == BrokerType::Ibkr) {
    warnings << fmt::format(
        "Warning: {} holds a user name and password, which Interactive Brokers does not use "
        "(it logs in through TWS or IB Gateway); they were not stored, remove them from the "
        "file\n",
        shown);
    return;
  }
  // An address without a scheme, such as dx.example.com, has no origin, so there is no name to
  // store the pair under and the file is left alone.
  const std::optional<std::string> origin = platform_origin(config.broker.base_url);
  if (!origin) {
    warnings << fmt::format(
        "Warning: the user name and password stay in {}: base_url {} names no platform to "
        "store them for\n",
        shown, config.broker.base_url);
    return;
  }
  auto moved =
      migrate_credentials(config, *origin, found.username, found.password, found.file, store);
  if (moved) {
    warnings << fmt::format(
        "Warning: the user name and password for {} moved into the credential store, and {} "
        "was written anew from its settings: its comments, its layout and any unknown keys are "
        "gone\n",
        *origin, shown);
    return;
  }
  if (store_unreachable(moved.error())) {
    // The reason is copied into found before found is moved into the Config. Errors that
    // store_unreachable does not accept leave file_credentials unset.
    found.store_error = moved.error().message();
    config.file_credentials = std::move(found);
  }
}

}  // namespace

// Used when the file has no hotkeys key. A row is key, action, quantity, price offset; the two
// close actions carry neither number.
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

Result<Config> load_config(const std::optional<std::string>& path, CredentialStore& store,
                           std::ostream& warnings) {
  std::filesystem::path file;
  // A given path is final: when nothing is there, the default location is not tried.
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
  // Taken before the file can be rewritten, so the permissions tested for owner_only are those of
  // the file as it was found.
  const std::filesystem::file_status metadata = std::filesystem::status(file, missing);
  if (missing) {
    const auto example = installed_example_config();
    return BrokerError::config(fmt::format("Config file not found: {0}. Copy {1} to {0}", shown,
                                           example ? path_text(*example) : "config.example.toml"));
  }
  auto text = read_whole_file(file);
  if (!text) {
    return std::move(text).error();
  }
  if (!is_valid_utf8(*text)) {
    return BrokerError::config(
        fmt::format("Failed to read {}: stream did not contain valid UTF-8", shown));
  }
  auto reading = read_config_document(*text);
  if (!reading) {
    return BrokerError::config(
        fmt::format("Failed to parse {}: {}", shown, std::move(reading).error().message()));
  }
  // Printed before the migration below, whose rewrite drops these keys from the file.
  for (const UnknownKey& unknown : reading->unknown_keys) {
    warnings << fmt::format("Warning: unknown key `{}` in {} (line {}) is ignored\n",
                            printable(unknown.path), shown, unknown.line);
  }
  Result<Config> config = std::move(reading->config);

  // The returned Config never carries the secrets, whatever happens next.
  const std::optional<std::string> username = std::exchange(config->broker.username, std::nullopt);
  const std::optional<std::string> password = std::exchange(config->broker.password, std::nullopt);
  // Half a pair, or an empty value, is dropped from the Config without being stored and without a
  // rewrite of the file.
  if (username && password && !username->empty() && !password->empty()) {
    using std::filesystem::perms;
    // Mode 0600 shares no bit with the group and other masks and gives true; 0644 leaves 0044 and
    // gives false.
    const bool owner_only =
        (metadata.permissions() & (perms::group_all | perms::others_all)) == perms::none;
    move_credentials_out(*config, {file, *username, *password, "", owner_only}, store, warnings);
  }
  return config;
}

}  // namespace quorvane
