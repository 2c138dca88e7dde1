#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace quorvane::testing {

struct CliRun {
  std::optional<int> exit_status;  // nullopt: killed after the time limit
  std::string out;
  std::string err;
  std::chrono::milliseconds elapsed{0};
};

struct CliOptions {
  std::string command = "status";
  // Multiplies every DXtrade protocol wait; 1 keeps the real ones.
  double delay_scale = 0.05;
  std::map<std::string, std::optional<std::string>> environment;
  std::chrono::milliseconds limit{60000};
};

// Writes config.toml (broker table with the base URL and the demo
// credentials, which the run migrates into its store, plus `account_toml`)
// and runs quorvane-cli with it inside a private Secret Service session.
CliRun run_cli(const std::filesystem::path& folder, const std::string& base_url,
               const std::string& account_toml, const CliOptions& options = {});

}  // namespace quorvane::testing
