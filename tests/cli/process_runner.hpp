#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvane::testing {

// One change to the child's environment: set name=value, or remove name.
struct EnvChange {
  std::string name;
  std::optional<std::string> value;
};

struct ProcessResult {
  int exit_status = -1;  // 128 + signal number when killed by a signal
  std::string out;
  std::string err;
};

// Runs a program to its end with the current environment plus the changes,
// standard input empty, and collects both output streams.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const std::vector<EnvChange>& environment = {});

}  // namespace quorvane::testing
