/*
 * Stores the credential pair first and only then replaces the settings file, so the file's copy is
 * not given up before the store has taken it. A failure in a later step returns an error although
 * the pair is already stored.
 */
#include "config/credential_migration.hpp"

#include <fmt/format.h>

#include <system_error>

#include "config/atomic_file.hpp"
#include "config/config_writer.hpp"
#include "config/user_folders.hpp"

namespace quorvane {

Result<void> migrate_credentials(const Config& config, const std::string& origin,
                                 const std::string& username, const std::string& password,
                                 const std::filesystem::path& file, CredentialStore& store) {
  auto stored = store_credentials(store, origin, username, password);
  if (!stored) {
    return stored;
  }
  // A bare file name has no parent, and there is then no directory to create.
  if (file.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
      return BrokerError::config(fmt::format("Failed to create config directory {}: {}",
                                             path_text(file.parent_path()), error.message()));
    }
  }
  return replace_file_atomically(file, write_config_toml(config));
}

}  // namespace quorvane
