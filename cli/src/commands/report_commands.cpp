#include "commands/report_commands.hpp"

#include "main/exit_status.hpp"
#include "main/reports.hpp"

namespace quorvane {

int run_status(CommandContext& context) {
  print_status(context.connection.state, context.out);
  return kExitSuccess;
}

int run_positions(CommandContext& context) {
  print_positions(context.connection.state, context.out);
  return kExitSuccess;
}

int run_orders(CommandContext& context) {
  print_orders(context.connection.state, context.out);
  return kExitSuccess;
}

int run_accounts(CommandContext& context) {
  print_accounts(context.connection.state, context.out);
  return kExitSuccess;
}

}  // namespace quorvane
