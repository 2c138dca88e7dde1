#pragma once

#include "commands/command_context.hpp"

namespace quorvane {

// locate request, accept and decline, then the pushes that follow.
// Each returns the process exit status.
int run_locate_request(CommandContext& context);
int run_locate_accept(CommandContext& context);
int run_locate_decline(CommandContext& context);

}  // namespace quorvane
