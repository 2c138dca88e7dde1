#pragma once

#include "commands/command_context.hpp"

namespace quorvane {

// tui: the live terminal view of the account (tui/). Returns the exit status.
int run_tui(CommandContext& context);

// watch: the account's events and the quotes of its symbols and the given
// ones, one line each (one JSON object each with --json), until interrupted
// or for --for seconds. Exit status 0 at the end of the time, 1 when the
// stream could not start or ended.
int run_watch(CommandContext& context);

}  // namespace quorvane
