#pragma once

#include <chrono>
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
  int exit_status = -1;    // 128 + signal number when killed by a signal
  bool timed_out = false;  // killed, with its process group, at the time limit
  std::string out;
  std::string err;
  std::chrono::milliseconds elapsed{0};
  long peak_rss_kb = 0;  // the largest resident set the program itself reached
};

// Runs a program in its own process group to its end, or with a limit until
// the limit passes, with the current environment plus the changes, and
// collects both output streams. Standard input is empty, or with
// `terminal_input` a pseudo-terminal on which that text has been typed
// ("\x04" at the start of a line types end of file).
ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const std::vector<EnvChange>& environment = {},
                          std::optional<std::chrono::milliseconds> limit = std::nullopt,
                          const std::optional<std::string>& terminal_input = std::nullopt);

// The first sign of a crash in a program's standard error (a sanitizer
// report, an uncaught exception), if any.
std::optional<std::string> crash_sign(const std::string& error_output);

}  // namespace quorvane::testing
