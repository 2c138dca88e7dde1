#pragma once

#include "commands/command_context.hpp"

namespace quorvane {

// search and instrument: the two look-ups as tables.
// Each returns the process exit status.
int run_search(CommandContext& context);
int run_instrument(CommandContext& context);

}  // namespace quorvane
