/*
 * Loads a JSON scenario file whole and replaces text files in one step. Failures come back as
 * BrokerError values, config for a bad scenario and io for a failed write.
 */
#include "scenario_file.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace quorvane::sandbox {

Result<nlohmann::json> load_scenario_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return BrokerError::config(fmt::format("cannot read scenario file {}", path));
  }
  std::ostringstream text;
  text << file.rdbuf();
  try {
    auto document = nlohmann::json::parse(text.str());
    // An array or a bare number also parses as valid JSON.
    if (!document.is_object()) {
      return BrokerError::config(fmt::format("scenario file {} is not a JSON object", path));
    }
    return document;
  } catch (const nlohmann::json::parse_error& error) {
    return BrokerError::config(fmt::format("scenario file {}: {}", path, error.what()));
  }
}

Result<void> write_file_atomically(const std::string& path, const std::string& text) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << text;
    // A failed open or write leaves the stream in error, so this one test stops the rename.
    if (!file.flush()) {
      return BrokerError::io(fmt::format("cannot write {}", temporary));
    }
  }
  // The temporary file shares the target's directory, since rename cannot cross filesystems.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return BrokerError::io(fmt::format("cannot write {}", path));
  }
  return {};
}

}  // namespace quorvane::sandbox
