/*
 * Picks the user name and password for a login from one of two sources. A pair already held in
 * file_credentials takes precedence, and the store is then not asked at all. Otherwise the pair is
 * looked up under the origin derived from base_url, so a base_url that yields no origin fails
 * before the store is touched.
 */
#include "dxtrade/auth/login_credentials.hpp"

#include <fmt/format.h>

#include "config/credential_keys.hpp"
#include "config/user_folders.hpp"

namespace quorvane {

Result<std::pair<std::string, std::string>> login_credentials(const Config& config,
                                                              CredentialStore& store,
                                                              std::ostream& warnings) {
  // Loading has just tried the store and could not reach it.
  if (const auto& kept = config.file_credentials) {
    const std::string file = path_text(kept->file);
    // Tested before the pair is handed out: a file open to others ends the login with an error
    // instead of a warning.
    if (!kept->owner_only) {
      return BrokerError::config(fmt::format(
          "The credential store cannot be reached and {0} can be read by others: start a "
          "Secret Service, or make the file readable by you only (chmod 600 {0})",
          file));
    }
    warnings << fmt::format(
        "Warning: the credential store cannot be reached; logging in with the user name and "
        "password in {}\n",
        file);
    return std::pair{kept->username, kept->password};
  }
  const std::optional<std::string> origin = platform_origin(config.broker.base_url);
  if (!origin) {
    return BrokerError::config(
        fmt::format("base_url {} names no platform to log in to", config.broker.base_url));
  }
  auto stored = load_credentials(store, *origin, warnings);
  // Only an unreachable store gets this added advice; other errors keep their own text and pass
  // through below.
  if (!stored && store_unreachable(stored.error())) {
    return BrokerError::config(fmt::format(
        "{}. Start a Secret Service, or put username and password in the configuration file "
        "and make it readable by you only (chmod 600)",
        stored.error().message()));
  }
  return stored;
}

}  // namespace quorvane
