#pragma once

#include "commands/command_context.hpp"

namespace quorvane {

// buy, sell, cancel and close: confirm, send, follow to the acknowledgement.
// Each returns the process exit status.
int run_buy(CommandContext& context);
int run_sell(CommandContext& context);
int run_cancel(CommandContext& context);
int run_close(CommandContext& context);

}  // namespace quorvane
