#pragma once

#include "commands/command_context.hpp"

namespace quorvane {

// quote: the first bid, ask and last of each symbol from the push stream.
// Each returns the process exit status.
int run_quote(CommandContext& context);

}  // namespace quorvane
