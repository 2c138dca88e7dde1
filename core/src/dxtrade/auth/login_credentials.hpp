#pragma once

#include <ostream>
#include <string>
#include <utility>

#include "broker/result.hpp"
#include "config/config.hpp"
#include "config/credential_store.hpp"

namespace quorvane {

// The user name and password to log in with: the pair stored for the
// configured platform's origin, or the pair of an earlier version, taken
// over for it with a notice on `warnings`. When the store could not be
// reached they come from the configuration file instead, but only from a
// file that its owner alone can read, with a warning on `warnings`;
// otherwise the error says how to get going again.
Result<std::pair<std::string, std::string>> login_credentials(const Config& config,
                                                              CredentialStore& store,
                                                              std::ostream& warnings);

}  // namespace quorvane
