#pragma once

#include <filesystem>
#include <string>

#include "broker/result.hpp"
#include "config/config.hpp"
#include "config/credential_store.hpp"

namespace quorvane {

// Moves a user name and password found in the configuration file into the
// credential store as the pair of the platform `origin`, then rewrites the
// file from `config` (which no longer carries them). The rewrite writes the
// settings anew: comments, layout and keys no record declares are lost. The file is rewritten only
// when both secrets were stored, so a failed attempt leaves the file as it was and the next load
// tries again. The error says which step failed.
Result<void> migrate_credentials(const Config& config, const std::string& origin,
                                 const std::string& username, const std::string& password,
                                 const std::filesystem::path& file, CredentialStore& store);

}  // namespace quorvane
