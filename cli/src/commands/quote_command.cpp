#include "commands/quote_command.hpp"

#include "main/exit_status.hpp"

namespace quorvane {

int run_quote(CommandContext& context) {
  context.err << "not built yet\n";
  return kExitFailure;
}

}  // namespace quorvane
