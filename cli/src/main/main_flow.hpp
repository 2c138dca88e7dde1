#pragma once

namespace quorvane {

// One run of quorvane-cli: parse the command line, load the configuration,
// connect, run the command. Returns the process exit status.
int run_quorvane_cli(int argc, const char* const* argv);

}  // namespace quorvane
