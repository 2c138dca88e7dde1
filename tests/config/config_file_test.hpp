#pragma once

#include <filesystem>
#include <string>

#include "config/config.hpp"
#include "fake_credential_store.hpp"
#include "temp_folder.hpp"

namespace quorvane::testing {

// Loads configuration texts from a file of the test's folder with a fresh
// in-memory store, keeping what the load warned.
class ConfigFileTest : public TempFolderTest {
 protected:
  Result<Config> load_text(const std::string& text) {
    path_ = write("config.toml", text);
    store_ = FakeCredentialStore();
    warnings_.str("");
    return load_config(path_.string(), store_, warnings_);
  }

  std::filesystem::path path_;
  FakeCredentialStore store_;
};

}  // namespace quorvane::testing
