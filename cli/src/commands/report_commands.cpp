/*
 * Prints the account snapshot held in context.connection.state, as text on context.out or, with
 * --json, as a document through context.output. Status, positions and orders first ask
 * needed_parts_received for the parts they show and fail before any report is written if one is
 * absent. The two helpers build the documents that differ from the model types; positions and
 * orders go out as plain lists.
 */
#include "commands/report_commands.hpp"

#include <nlohmann/json.hpp>

#include "commands/received_parts.hpp"
#include "main/exit_status.hpp"
#include "main/long_reports.hpp"
#include "main/reports.hpp"
#include "models/json_or_null.hpp"
#include "output/record_json_output.hpp"

namespace quorvane {

namespace {

using nlohmann::json;

// Gives counts instead of the lists: two positions and no orders become "positions": 2 and
// "orders": 0. That zero holds because run_status has checked that both lists arrived.
json status_document(const BrokerState& state) {
  return {
      {"account", json_or_null<json>(state.current_account)},
      {"metrics", json_or_null<json>(state.metrics)},
      {"positions", state.positions.size()},
      {"orders", state.orders.size()},
  };
}

json accounts_document(const BrokerState& state) {
  const std::optional<std::string> current_id = current_account_id(state);
  // A default json value is null, so without this an account list with no entries would be written
  // as null instead of [].
  json accounts = json::array();
  for (const Account& account : state.accounts) {
    json entry = account;
    entry["current"] = current_id == account.id;
    accounts.push_back(std::move(entry));
  }
  return accounts;
}

}  // namespace

// The status shows the metrics and counts both lists: a count of a list
// that never arrived would read as none.
int run_status(CommandContext& context) {
  if (!needed_parts_received(context.connection.state,
                             {AccountPart::Metrics, AccountPart::Positions, AccountPart::Orders},
                             context.output)) {
    return kExitFailure;
  }
  if (context.cli.json) {
    context.output.write_document(status_document(context.connection.state));
  } else {
    print_status(context.connection.state, context.out);
  }
  return kExitSuccess;
}

int run_positions(CommandContext& context) {
  if (!needed_parts_received(context.connection.state, {AccountPart::Positions}, context.output)) {
    return kExitFailure;
  }
  const BrokerState& state = context.connection.state;
  // JSON is tried first, so --long leaves the document unchanged.
  if (context.cli.json) {
    context.output.write_document(state.positions);
  } else if (context.cli.long_table && !state.positions.empty()) {
    print_positions_long(state.positions, context.out);
  } else {
    print_positions(state, context.out);
  }
  return kExitSuccess;
}

int run_orders(CommandContext& context) {
  if (!needed_parts_received(context.connection.state, {AccountPart::Orders}, context.output)) {
    return kExitFailure;
  }
  const BrokerState& state = context.connection.state;
  // Filtering comes before the choice of output, so --working narrows the JSON as well as the
  // tables, and the empty check below sees the filtered list.
  const std::vector<Order> shown =
      context.cli.working_only ? working_orders(state.orders) : state.orders;
  if (context.cli.json) {
    context.output.write_document(shown);
  } else if (shown.empty()) {
    // As the plain report says it, with or without the options.
    context.out << "No pending orders.\n";
  } else if (context.cli.long_table) {
    print_orders_long(shown, context.out);
  } else {
    print_order_table(shown, context.out);
  }
  return kExitSuccess;
}

int run_accounts(CommandContext& context) {
  if (context.cli.json) {
    context.output.write_document(accounts_document(context.connection.state));
  } else {
    print_accounts(context.connection.state, context.out);
  }
  return kExitSuccess;
}

}  // namespace quorvane
