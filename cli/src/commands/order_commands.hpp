#pragma once

#include "commands/command_context.hpp"

namespace quorvane {

// buy, sell, cancel and close: confirm, send, follow to the acknowledgement.
// Each returns the process exit status.
int run_buy(CommandContext& context);
int run_sell(CommandContext& context);
int run_cancel(CommandContext& context);
int run_close(CommandContext& context);
// modify: the working order placed again with the changes (Interactive Brokers).
int run_modify(CommandContext& context);
// cancel --all and close --all: listed, confirmed once, one request each.
int run_cancel_all(CommandContext& context);
int run_close_all(CommandContext& context);

}  // namespace quorvane
