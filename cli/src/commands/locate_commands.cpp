#include "commands/locate_commands.hpp"

#include "main/exit_status.hpp"

namespace quorvane {

int run_locate_request(CommandContext& context) {
  context.err << "not built yet\n";
  return kExitFailure;
}

int run_locate_accept(CommandContext& context) {
  context.err << "not built yet\n";
  return kExitFailure;
}

int run_locate_decline(CommandContext& context) {
  context.err << "not built yet\n";
  return kExitFailure;
}

}  // namespace quorvane
