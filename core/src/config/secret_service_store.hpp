#pragma once

#include <filesystem>
#include <memory>

#include "config/credential_store.hpp"

namespace quorvane {

// The Secret Service store, reached through the helper program `helper`
// (quorvane-keyring). libsecret brings GLib, GIO and libgcrypt with it, about
// 4.5 MB of resident memory and GLib's worker threads; a short-lived helper
// per request keeps all of that out of the trading client, the way git keeps
// libsecret in its credential helper.
std::unique_ptr<CredentialStore> make_secret_service_store(std::filesystem::path helper);

}  // namespace quorvane
