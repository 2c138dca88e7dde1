#pragma once

#include "commands/command_context.hpp"

namespace quorvane {

// status, positions, orders and accounts: print the connect snapshot and
// call nothing on the broker. Each returns the process exit status. A report
// that needs a part the broker never sent writes nothing to out, names the
// part on err and fails.
int run_status(CommandContext& context);
int run_positions(CommandContext& context);
int run_orders(CommandContext& context);
int run_accounts(CommandContext& context);

}  // namespace quorvane
