/*
 * Carries one run from the parsed command line to the exit status: load the configuration,
 * connect, open the journal, then call the command body found by the command's enum value.
 * Failures before that body go through the shared RunOutput, whose finish gives the final status.
 * Commands get what they need through one CommandContext, which is built only after the connection
 * succeeds.
 */
#include "main/main_flow.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <iostream>
#include <memory>
#include <variant>

#include "commands/fills_command.hpp"
#include "commands/history_command.hpp"
#include "commands/live_commands.hpp"
#include "commands/locate_commands.hpp"
#include "commands/lookup_commands.hpp"
#include "commands/order_commands.hpp"
#include "commands/quote_command.hpp"
#include "commands/report_commands.hpp"
#include "config/config.hpp"
#include "config/credential_store.hpp"
#include "config/user_folders.hpp"
#include "main/command_line.hpp"
#include "main/connector_choice.hpp"
#include "main/exit_status.hpp"
#include "main/probe_history.hpp"
#include "orders/journal.hpp"
#include "terminal/progress_line.hpp"

namespace quorvane {

namespace {

// Adapts the probe to the signature of the table, since it takes the connection and output instead
// of a context.
int run_probe_history_command(CommandContext& context) {
  return run_probe_history(context.connection, context.output);
}

// The command bodies in declaration order, the dispatch order.
using CommandBody = int (*)(CommandContext&);
constexpr CommandBody kCommandBodies[] = {
    run_status,        run_positions,      run_orders,  run_accounts, run_probe_history_command,
    run_search,        run_instrument,     run_quote,   run_buy,      run_sell,
    run_cancel,        run_close,          run_history, run_fills,    run_locate_request,
    run_locate_accept, run_locate_decline, run_modify,  run_tui,      run_watch,
};
// Catches a missing or surplus entry as long as Watch stays the last enumerator. It compares
// counts only, so two swapped entries would still compile and run the wrong command.
static_assert(static_cast<std::size_t>(Command::Watch) + 1 == std::size(kCommandBodies));

// Needs an established connection, because the broker's name and trading account go into the
// journal. Without a default path the journal is given no path, and without an account an empty
// text.
Journal open_journal(const BrokerConnection& connection) {
  auto path = default_journal_path();
  return Journal(path ? std::optional(std::move(*path)) : std::nullopt,
                 connection.broker->broker_name(),
                 connection.broker->trading_account().value_or(""), std::cerr);
}

// The commands that send something to the broker: a run of theirs that ends
// before that says the action was not sent.
bool sends_action(Command command) {
  switch (command) {
    case Command::Buy:
    case Command::Sell:
    case Command::Cancel:
    case Command::Close:
    case Command::LocateRequest:
    case Command::LocateAccept:
    case Command::LocateDecline:
      return true;
    default:
      return false;
  }
}

int run_command(const Cli& cli, RunOutput& output) {
  // The outcome word for failures before the command body runs: a Buy that cannot connect ends as
  // "not-sent", a Positions report as "failed".
  const std::string not_run = sends_action(cli.command) ? "not-sent" : "failed";
  const std::unique_ptr<CredentialStore> store = make_system_credential_store();
  auto config = load_config(cli.config, *store, std::cerr);
  if (!config) {
    output.fail(fmt::format("Error loading config: {}", config.error().display()), not_run);
    return kExitFailure;
  }

  if (const auto& kept = config->file_credentials) {
    std::cerr << fmt::format(
        "The user name and password stay in {}: the credential store cannot be reached ({})\n",
        path_text(kept->file), kept->store_error);
  }

  std::cerr << fmt::format("Connecting to {}...\n", connect_target(*config));
  // The lambda limits the progress line's life to the connect call, so it is gone before a failure
  // is reported or the command prints.
  auto connection = [&] {
    const ProgressLine progress("Connecting");
    return connect_broker(*config);
  }();
  if (!connection) {
    output.fail(fmt::format("Connection failed: {}", connection.error().display()), not_run);
    return kExitFailure;
  }
  Journal journal = open_journal(*connection);
  CommandContext context{cli, *config, *connection, journal, std::cout, std::cerr, output};
  // The enum value is the index into the table; no range check is made here.
  const int status = kCommandBodies[static_cast<std::size_t>(cli.command)](context);
  // The connection is given up here, after the body has returned its status; neither it nor the
  // context may be used past this point.
  release_in_field_order(std::move(*connection));
  return status;
}

}  // namespace

int run_quorvane_cli(int argc, const char* const* argv) {
  auto parsed = parse_command_line(argc, argv, std::cout, std::cerr);
  // No command was parsed on this path, so there is no json flag to read and no configuration is
  // loaded.
  if (const auto* exit_now = std::get_if<ExitNow>(&parsed)) {
    // The help and version texts went to standard output as well.
    return RunOutput(std::cout, std::cerr, false).finish(exit_now->status);
  }
  const Cli& cli = std::get<Cli>(parsed);
  RunOutput output(std::cout, std::cerr, cli.json);
  return output.finish(run_command(cli, output));
}

}  // namespace quorvane
