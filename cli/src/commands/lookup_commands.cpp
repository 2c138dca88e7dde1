#include "commands/lookup_commands.hpp"

#include "main/exit_status.hpp"

namespace quorvane {

int run_search(CommandContext& context) {
  context.err << "not built yet\n";
  return kExitFailure;
}

int run_instrument(CommandContext& context) {
  context.err << "not built yet\n";
  return kExitFailure;
}

}  // namespace quorvane
