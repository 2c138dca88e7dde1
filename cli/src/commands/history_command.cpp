#include "commands/history_command.hpp"

#include "main/exit_status.hpp"

namespace quorvane {

int run_history(CommandContext& context) {
  context.err << "not built yet\n";
  return kExitFailure;
}

}  // namespace quorvane
