#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "broker/result.hpp"

namespace quorvane {

enum class BrokerType { DxTrade, Ibkr };

struct BrokerConfig {
  BrokerType broker_type = BrokerType::DxTrade;
  // Required for DXtrade; empty when an Interactive Brokers file has none.
  std::string base_url;
  std::optional<std::string> gateway_address;
  std::optional<std::int32_t> client_id;
  // Present only between reading the file and the credential migration.
  std::optional<std::string> username;
  std::optional<std::string> password;
  friend bool operator==(const BrokerConfig&, const BrokerConfig&) = default;
};

struct AccountConfig {
  std::optional<std::string> id;
  bool allow_live = false;
  friend bool operator==(const AccountConfig&, const AccountConfig&) = default;
};

struct TuiConfig {
  std::uint64_t refresh_ms = 100;
  std::optional<std::string> debug_log;
  // The live view's hotkeys refuse larger orders; absent: no limit.
  std::optional<double> max_order_quantity;
  std::optional<double> max_order_notional;
  friend bool operator==(const TuiConfig&, const TuiConfig&) = default;
};

struct HotkeyBinding {
  std::string key;
  std::string action;
  std::optional<double> quantity;
  std::optional<double> price_offset;
  friend bool operator==(const HotkeyBinding&, const HotkeyBinding&) = default;
};

// A user name and password that stayed in the configuration file because
// the credential store could not be reached to take them; the DXtrade
// connect falls back to them. Never written back to the file.
struct FileCredentials {
  std::filesystem::path file;
  std::string username;
  std::string password;
  // Why the store could not be reached.
  std::string store_error;
  // The file had no group or other permission bits when it was read.
  bool owner_only = false;
  friend bool operator==(const FileCredentials&, const FileCredentials&) = default;
};

struct Config {
  BrokerConfig broker;
  AccountConfig account;
  TuiConfig tui;
  std::vector<HotkeyBinding> hotkeys;
  std::optional<std::string> theme;
  std::optional<FileCredentials> file_credentials;
  friend bool operator==(const Config&, const Config&) = default;
};

std::vector<HotkeyBinding> default_hotkeys();

// quorvane/config.toml under the user's configuration folder: $APPDATA
// when it is set and not empty, else $XDG_CONFIG_HOME when it is an absolute
// path, else $HOME/.config. Fails when none of them is usable.
Result<std::filesystem::path> default_config_path();

class CredentialStore;

// Loads the configuration; a user name and password found in the file of a
// DXtrade platform move into the credential store as that platform's pair
// (config/credential_keys.hpp) and the file is rewritten without them, from
// the loaded settings: comments, layout and unknown keys do not survive the
// rewrite. The returned Config carries them only as file_credentials, when
// the store could not be reached. One line on `warnings` for each key no
// record declares, for the rewrite, and for a user name and password that
// stay in the file.
Result<Config> load_config(const std::optional<std::string>& path, CredentialStore& store,
                           std::ostream& warnings);

}  // namespace quorvane
