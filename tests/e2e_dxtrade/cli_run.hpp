#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "process_runner.hpp"

namespace quorvane::testing {

// A DXtrade config.toml: the broker table with the base URL and the demo
// user's credentials, which a run migrates into its store, plus `account_toml`.
std::string dxtrade_config(const std::string& base_url, const std::string& account_toml,
                           const std::string& password = "demo");

struct CliOptions {
  std::string command = "status";
  // After the command: its arguments and options ("--json" among them).
  std::vector<std::string> arguments;
  // Multiplies every DXtrade protocol wait; 1 keeps the real ones.
  double delay_scale = 0.05;
  std::vector<EnvChange> environment;
  // The password the config file gives the demo user.
  std::string password = "demo";
  std::chrono::milliseconds limit{60000};
  // Standard input a pseudo-terminal with this typed on it; else empty.
  std::optional<std::string> terminal_input;
  // A signal for quorvane-cli once its standard error shows a text.
  std::optional<SignalWhen> signal_when;
  // Standard error a pseudo-terminal, as a user's is.
  bool error_is_terminal = false;
};

// Runs quorvane-cli with that config, written to a private folder, inside a
// private Secret Service session.
ProcessResult run_cli(const std::string& base_url, const std::string& account_toml,
                      const CliOptions& options = {});

// A scenario patch that gives one endpoint a fault: {"http_faults": {endpoint: fault}}.
std::string faults(const char* endpoint, const char* fault);

// The text with each "{url}" replaced by the base URL.
std::string with_url(std::string text, const std::string& url);

// The requests of a sandbox request log that went to one path, in order.
std::vector<nlohmann::json> requests_to(const std::vector<nlohmann::json>& request_log,
                                        const std::string& path);

// Checks that a logged history request is a bodiless POST for a window from a
// New York midnight until now.
void expect_todays_history_window(const nlohmann::json& request);

}  // namespace quorvane::testing
