#include "commands/order_commands.hpp"

#include "main/exit_status.hpp"

namespace quorvane {

int run_buy(CommandContext& context) {
  context.err << "not built yet\n";
  return kExitFailure;
}

int run_sell(CommandContext& context) {
  context.err << "not built yet\n";
  return kExitFailure;
}

int run_cancel(CommandContext& context) {
  context.err << "not built yet\n";
  return kExitFailure;
}

int run_close(CommandContext& context) {
  context.err << "not built yet\n";
  return kExitFailure;
}

}  // namespace quorvane
