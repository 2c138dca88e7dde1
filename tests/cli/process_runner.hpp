#pragma once

#include <chrono>
#include <filesystem>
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

// A signal sent to the running program once its standard error (or with
// `file` set, that file) shows `text`, as a user's Ctrl-C or a kill would
// be. With `program_name` set (a run through a wrapper script) it goes to the
// processes of the run's group with that name; else to the process started.
struct SignalWhen {
  std::string text;
  int signal = 0;
  std::string program_name;
  std::optional<std::filesystem::path> file;
};

// Runs a program in its own process group to its end, or with a limit until
// the limit passes, with the current environment plus the changes, and
// collects both output streams. Standard input is empty, or with
// `terminal_input` a pseudo-terminal on which that text has been typed
// ("\x04" at the start of a line types end of file), with the signal of
// `signal_when` sent once. With `error_is_terminal` standard error is a
// pseudo-terminal of its own (its line ends arrive as "\r\n").
ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const std::vector<EnvChange>& environment = {},
                          std::optional<std::chrono::milliseconds> limit = std::nullopt,
                          const std::optional<std::string>& terminal_input = std::nullopt,
                          const std::optional<SignalWhen>& signal_when = std::nullopt,
                          bool error_is_terminal = false);

// How a run under an injected fault must end: within its limit, with
// `exit_status`, `text` on standard output (`on_output`) or standard error,
// and no sign of a crash (a sanitizer report, an uncaught exception) on
// standard error. Failures are reported as test failures.
void expect_fault_outcome(const ProcessResult& run, int exit_status, bool on_output,
                          const std::string& text);

}  // namespace quorvane::testing
