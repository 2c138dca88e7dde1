#pragma once

#include "commands/command_context.hpp"

namespace quorvane {

// fills: the account's executions of the New York day, as a table.
int run_fills(CommandContext& context);

}  // namespace quorvane
