#include "main/main_flow.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <iostream>
#include <memory>
#include <variant>

#include "config/config.hpp"
#include "config/credential_store.hpp"
#include "main/command_line.hpp"
#include "main/connector_choice.hpp"
#include "main/probe_history.hpp"
#include "main/reports.hpp"

namespace quorvane {

namespace {

constexpr int kFailureStatus = 1;

// The report commands in declaration order, the dispatch order.
using Report = void (*)(const BrokerState&, std::ostream&);
constexpr Report kReports[] = {print_status, print_positions, print_orders, print_accounts};
static_assert(static_cast<std::size_t>(Command::ProbeHistory) == std::size(kReports));

int run_command(Command command, BrokerConnection& connection) {
  if (command == Command::ProbeHistory) {
    return run_probe_history(connection);
  }
  kReports[static_cast<std::size_t>(command)](connection.state, std::cout);
  return 0;
}

// Members would be destroyed in reverse order; the connection is released in
// field order instead: state, broker handle, then the start action.
void release_in_field_order(BrokerConnection connection) {
  { const BrokerState state = std::move(connection.state); }
  connection.broker.reset();
  { const StartEventStream action = std::move(connection.start_event_stream); }
}

}  // namespace

int run_quorvane_cli(int argc, const char* const* argv) {
  auto parsed = parse_command_line(argc, argv, std::cout, std::cerr);
  if (const auto* exit_now = std::get_if<ExitNow>(&parsed)) {
    return exit_now->status;
  }
  const Cli& cli = std::get<Cli>(parsed);

  const std::unique_ptr<CredentialStore> store = make_system_credential_store();
  auto config = load_config(cli.config, *store);
  if (!config) {
    std::cerr << fmt::format("Error loading config: {}\n", config.error().display());
    return kFailureStatus;
  }

  std::cerr << fmt::format("Connecting to {}...\n", config->broker.base_url);
  auto connection = connect_broker(*config);
  if (!connection) {
    std::cerr << fmt::format("Connection failed: {}\n", connection.error().display());
    return kFailureStatus;
  }
  const int status = run_command(cli.command, *connection);
  release_in_field_order(std::move(*connection));
  return status;
}

}  // namespace quorvane
