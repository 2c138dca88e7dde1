#pragma once

#include "commands/command_context.hpp"

namespace quorvane {

// history: the orders of the New York day, as the orders table.
// Each returns the process exit status.
int run_history(CommandContext& context);

}  // namespace quorvane
