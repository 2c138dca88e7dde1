/*
 * Turns the argument list into a filled Cli, or into an exit status when the run is already over.
 * parse_command_line registers a CLI11 subcommand for each row of kCommands, add_command_arguments
 * binds their options to fields of one shared Cli, and app.parse writes the values there. Several
 * commands bind the same field, such as target, which works because exactly one command is
 * accepted per run. Afterwards chosen_command maps the parsed name back to a Command, and the
 * rules not given to CLI11 are checked by hand.
 */
#include "main/command_line.hpp"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "main/decimal_argument.hpp"
#include "main/exit_status.hpp"
#include "main/version_text.hpp"

namespace quorvane {

namespace {

// One row of a command table. The name is what the user types and also the key by which
// add_command_arguments finds the subcommand, so a rename has to be made in both places; CLI11
// throws on a name that was not registered.
struct CommandInfo {
  Command command;
  const char* name;
  const char* help;
};

// Top-level commands; `locate` stands for its three actions, listed apart.
constexpr std::array<CommandInfo, 18> kCommands = {{
    {Command::Status, "status", "Connect and show account status"},
    {Command::Positions, "positions", "Connect and show open positions"},
    {Command::Orders, "orders", "Connect and show pending orders"},
    {Command::Accounts, "accounts", "Show accounts"},
    {Command::ProbeHistory, "probe-history",
     "Probe trade journal and trade history endpoints (dumps raw JSON)"},
    {Command::Search, "search", "Look up instruments matching a text"},
    {Command::Instrument, "instrument", "Show the details of one instrument"},
    {Command::Quote, "quote", "Show bid, ask and last price of symbols"},
    {Command::Buy, "buy",
     "Buy: a market order, or a limit, stop, stop-limit or trailing-stop order, with exits"},
    {Command::Sell, "sell",
     "Sell: a market order, or a limit, stop, stop-limit or trailing-stop order, with exits"},
    {Command::Cancel, "cancel", "Cancel a working order, or every one with --all"},
    {Command::Modify, "modify", "Change a working order (Interactive Brokers)"},
    {Command::Close, "close", "Close the position in a symbol, or every one with --all"},
    {Command::History, "history", "Show today's orders"},
    {Command::Fills, "fills", "Show today's executions (Interactive Brokers)"},
    {Command::LocateRequest, "locate", "Request, accept or decline a short locate (DXtrade)"},
    {Command::Tui, "tui", "Show the account live in the terminal; hotkeys trade once armed"},
    {Command::Watch, "watch", "Print the account's events and quotes as they arrive, one per line"},
}};

// Registered below `locate`, not at the top level. The LocateRequest in the `locate` row of
// kCommands is a placeholder that chosen_command replaces with the action found here.
constexpr std::array<CommandInfo, 3> kLocateActions = {{
    {Command::LocateRequest, "request", "Request a locate of QUANTITY shares of SYMBOL"},
    {Command::LocateAccept, "accept", "Accept the offer of a locate"},
    {Command::LocateDecline, "decline", "Decline the offer of a locate"},
}};

// Shown as the footer of the help. The numbers are spelled out, so a change to the exit status
// constants has to be repeated in this text.
constexpr const char* kExitStatuses =
    "Exit status: 0 success, 1 failure, 2 usage error, 3 order sent but its outcome unknown "
    "(check `orders`), 130 or 143 interrupted (SIGINT, SIGTERM) while an order, cancel or close "
    "was out, its outcome unknown.";

// CLI11 answers an unknown command with "A subcommand is required"; the
// word the user typed is left over in remaining().
std::optional<std::string> unknown_command(const CLI::App& app, const CLI::ParseError& error) {
  // A known command that lacks an argument raises RequiredError too. `buy` without a symbol has a
  // parsed subcommand, so it returns here and keeps CLI11's own message.
  if (dynamic_cast<const CLI::RequiredError*>(&error) == nullptr ||
      !app.get_subcommands().empty()) {
    return std::nullopt;
  }
  // The `--` separator can be among the leftovers and is not a word to report. With nothing typed
  // at all the loop finds nothing, and CLI11's message stands.
  for (const std::string& argument : app.remaining()) {
    if (argument != "--") {
      return argument;
    }
  }
  return std::nullopt;
}

// Built from the table, so a new row shows up in the error text by itself. The separator goes
// before each name but the first: "status, positions, orders" and so on.
std::string command_names() {
  std::string names;
  for (const CommandInfo& info : kCommands) {
    names += names.empty() ? "" : ", ";
    names += info.name;
  }
  return names;
}

// Validators see the text as typed, before CLI11 reads it as a number.
// A quantity or price is sent exactly as the summary shows it, or refused.
const CLI::Validator kOrderFigure(
    [](const std::string& text) { return plain_decimal_problem(text); }, "DECIMAL",
    "plain decimal");

// An empty string means the text is accepted. strtod gives 0 for text that is no number, so this
// relies on being combined with kOrderFigure, which judges the form.
const CLI::Validator kWholeNumber(
    [](const std::string& text) -> std::string {
      // 100 and 100.0 pass, while 12.5 fails because its floor is 12. The upper limit stays below
      // 2^53, about 9.007e15, from where on a double can hold no fraction and the floor test would
      // accept everything.
      const double value = std::strtod(text.c_str(), nullptr);
      return value == std::floor(value) && value <= 1e15 ? "" : "must be a whole number";
    },
    "WHOLE", "whole number");

// How long a command that sends something follows the broker's answer.
void add_wait_option(CLI::App& command, double& wait_seconds) {
  // Buy, sell, cancel, modify and close all bind the same variable, whose starting value in
  // parse_command_line has to agree with the default named in this help. The range allows 0 and
  // keeps the later conversion at 86,400,000 ms or less.
  command
      .add_option("--wait", wait_seconds,
                  "Seconds to wait for the broker's acknowledgement once the request is out "
                  "(default 10). The request itself is bounded apart: DXtrade gives it 10 s to "
                  "connect and ends it after 30 s without progress (both scaled by "
                  "QUORVANE_TIMEOUT_SCALE); Interactive Brokers sends at once")
      ->type_name("SECONDS")
      ->check(CLI::Range(0.0, 86400.0));
}

// The options of an order: the two that shape it and the two about sending.
void add_order_options(CLI::App& command, Cli& cli, double& wait_seconds) {
  // Names without dashes are positional and are filled in the order they are added, so `buy ABC
  // 100` depends on SYMBOL coming before QUANTITY.
  command.add_option("SYMBOL", cli.order.symbol, "Instrument symbol")->required();
  command.add_option("QUANTITY", cli.order.quantity, "Number of shares or units")
      ->required()
      ->check(kOrderFigure);
  command.add_option("--limit", cli.order.limit_price, "Limit price; a market order without it")
      ->type_name("PRICE")
      ->check(kOrderFigure);
  // transform stores the spelling from the list, so `gtc` arrives as GTC. A plain check would
  // accept it but leave the lower case for the code that reads time_in_force.
  command.add_option("--tif", cli.order.time_in_force, "Time in force (default DAY)")
      ->type_name("DAY|GTC|IOC|FOK")
      ->transform(CLI::IsMember({"DAY", "GTC", "IOC", "FOK"}, CLI::ignore_case));
  command
      .add_option("--stop", cli.order.stop_price,
                  "Stop price: a stop order, a stop-limit order with --limit; with --trail, "
                  "the first stop")
      ->type_name("PRICE")
      ->check(kOrderFigure);
  auto* trail = command
                    .add_option("--trail", cli.order.trail_amount,
                                "A trailing stop this far from the market (Interactive Brokers)")
                    ->type_name("AMOUNT")
                    ->check(kOrderFigure);
  auto* trail_percent =
      command
          .add_option("--trail-percent", cli.order.trail_percent,
                      "A trailing stop this many percent from the market (Interactive Brokers)")
          ->type_name("PERCENT")
          ->check(kOrderFigure)
          ->excludes(trail);
  // A trail by amount, a trail by percent and a limit rule each other out, while --stop stays
  // allowed because it gives a trail its first stop. The lookup is by name, so --limit must have
  // been added by now.
  trail->excludes("--limit");
  trail_percent->excludes("--limit");
  command
      .add_option("--take-profit", cli.order.take_profit,
                  "Attach a limit order at this price that closes the position (Interactive "
                  "Brokers)")
      ->type_name("PRICE")
      ->check(kOrderFigure);
  command
      .add_option("--stop-loss", cli.order.stop_loss,
                  "Attach a stop order at this price that closes the position; one exit cancels "
                  "the other (Interactive Brokers)")
      ->type_name("PRICE")
      ->check(kOrderFigure);
  command.add_flag("--preview", cli.order.preview,
                   "Show what the broker says about the order; send nothing");
  command.add_flag("--yes", cli.yes, "Send without asking");
  add_wait_option(command, wait_seconds);
}

// Needs the subcommands to be registered already, since it fetches each by name. The options keep
// references to cli and wait_seconds, which therefore have to outlive the parse.
void add_command_arguments(CLI::App& app, Cli& cli, double& wait_seconds) {
  auto& search = *app.get_subcommand("search");
  search.add_option("QUERY", cli.target, "Text to look for")->required();
  auto& instrument = *app.get_subcommand("instrument");
  instrument.add_option("SYMBOL", cli.target, "Instrument symbol")->required();
  auto& quote = *app.get_subcommand("quote");
  quote.add_option("SYMBOL", cli.symbols, "Instrument symbols")->required();
  add_order_options(*app.get_subcommand("buy"), cli, wait_seconds);
  add_order_options(*app.get_subcommand("sell"), cli, wait_seconds);
  auto& cancel = *app.get_subcommand("cancel");
  // Not marked required, because --all is the other way to choose. CLI11 refuses the two together;
  // parse_command_line refuses neither.
  auto* order_id =
      cancel.add_option("ORDER_ID", cli.target, "Order id (DXtrade: its order chain id)");
  auto* cancel_all =
      cancel.add_flag("--all", cli.all, "Every working order of the account")->excludes(order_id);
  // Narrows --all and means nothing without it, so `cancel --symbol ABC` alone is a usage error.
  cancel.add_option("--symbol", cli.only_symbol, "With --all: the orders in this symbol only")
      ->type_name("SYMBOL")
      ->needs(cancel_all);
  cancel.add_flag("--yes", cli.yes, "Cancel without asking");
  add_wait_option(cancel, wait_seconds);
  auto& modify = *app.get_subcommand("modify");
  modify.add_option("ORDER_ID", cli.target, "Order id")->required();
  // Each of the three changes is optional by itself; that at least one is present is checked after
  // the parse.
  modify.add_option("--quantity", cli.new_quantity, "New quantity")
      ->type_name("QUANTITY")
      ->check(kOrderFigure);
  modify.add_option("--limit", cli.new_limit_price, "New limit price")
      ->type_name("PRICE")
      ->check(kOrderFigure);
  modify.add_option("--stop", cli.new_stop_price, "New stop price")
      ->type_name("PRICE")
      ->check(kOrderFigure);
  modify.add_flag("--yes", cli.yes, "Change without asking");
  add_wait_option(modify, wait_seconds);
  auto& close = *app.get_subcommand("close");
  auto* symbol = close.add_option("SYMBOL", cli.target, "Symbol of the position");
  auto* close_all = close
                        .add_flag("--all", cli.all,
                                  "Every position of the account, after cancelling the working "
                                  "orders in their symbols")
                        ->excludes(symbol);
  // Refines SYMBOL and does not replace it: with --position alone the target stays empty and the
  // command is refused after the parse.
  close.add_option("--position", cli.position_code, "Position code, when several share the symbol")
      ->type_name("CODE")
      ->excludes(close_all);
  close.add_flag("--yes", cli.yes, "Close without asking");
  add_wait_option(close, wait_seconds);

  // The same field serves `positions --long` below, as only one of the two commands can run.
  app.get_subcommand("orders")->add_flag("--long", cli.long_table,
                                         "Also the ids, fills, stop price, time in force and "
                                         "creation time of each order");
  app.get_subcommand("orders")->add_flag("--working", cli.working_only,
                                         "Only orders that are not filled, cancelled or rejected");
  app.get_subcommand("positions")
      ->add_flag("--long", cli.long_table, "Also the position code of each position");

  auto& tui = *app.get_subcommand("tui");
  tui.add_option("SYMBOL", cli.symbols, "Symbols for the watch list, beside the account's");
  auto& watch = *app.get_subcommand("watch");
  watch.add_option("SYMBOL", cli.symbols, "Symbols whose quotes to print, beside the account's");
  // Left out, watch_seconds stays empty, which means no time limit. The upper bound is 365 days of
  // 86,400 seconds.
  watch.add_option("--for", cli.watch_seconds, "Stop after this many seconds")
      ->type_name("SECONDS")
      ->check(CLI::Range(0.0, 31536000.0));

  auto& locate = *app.get_subcommand("locate");
  // Exactly one action must follow, and chosen_command relies on it when it takes the first parsed
  // one.
  locate.require_subcommand(1);
  for (const CommandInfo& action : kLocateActions) {
    // Lets a top-level option such as --json follow the action. It climbs from the action to
    // `locate` and from there to the top, so both levels need fallthrough.
    auto& command = *locate.add_subcommand(action.name, action.help)->fallthrough();
    if (action.command == Command::LocateRequest) {
      command.add_option("SYMBOL", cli.target, "Instrument symbol")->required();
      // Both validators see the typed text and either can refuse it. The quantity shares the field
      // that buy and sell use.
      command.add_option("QUANTITY", cli.order.quantity, "Number of shares")
          ->required()
          ->check(kOrderFigure & kWholeNumber);
    } else {
      command.add_option("ID", cli.target, "Locate id")->required();
    }
    if (action.command == Command::LocateAccept) {
      command.add_flag("--yes", cli.yes, "Accept without asking");
    }
  }
}

// Call it only after a successful parse, which guarantees that front() has an element. `locate
// decline 5` first yields `locate`, then its action `decline`, and so LocateDecline.
Command chosen_command(const CLI::App& app) {
  const CLI::App* chosen = app.get_subcommands().front();
  if (chosen->get_name() == "locate") {
    const std::string action = chosen->get_subcommands().front()->get_name();
    for (const CommandInfo& info : kLocateActions) {
      if (action == info.name) {
        return info.command;
      }
    }
  }
  for (const CommandInfo& info : kCommands) {
    if (chosen->get_name() == info.name) {
      return info.command;
    }
  }
  return Command::Status;
}

}  // namespace

std::variant<Cli, ExitNow> parse_command_line(int argc, const char* const* argv, std::ostream& out,
                                              std::ostream& err) {
  CLI::App app{"Quorvane CLI", "quorvane-cli"};
  app.set_version_flag("-V,--version", fmt::format("quorvane-cli {}", version_text()));
  app.footer(kExitStatuses);
  // The options write into cli, config and wait_seconds by reference, so all three must stay in
  // place until app.parse returns. Ten seconds apply when --wait is not given.
  Cli cli;
  std::string config;
  double wait_seconds = 10;
  CLI::Option* config_option =
      app.add_option("-c,--config", config, "Path to config file")->type_name("<CONFIG>");
  app.add_flag("--json", cli.json, "Write one JSON document to standard output");
  for (const CommandInfo& info : kCommands) {
    // Options of the top level may also follow the command.
    app.add_subcommand(info.name, info.help)->fallthrough();
  }
  app.require_subcommand(1);
  add_command_arguments(app, cli, wait_seconds);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Tried before CLI11's own report, which would not name the mistyped word.
    if (auto word = unknown_command(app, error)) {
      err << fmt::format("Unknown command `{}`; expected one of: {}\n", *word, command_names())
          << "Run with --help for more information.\n";
      return ExitNow{kExitUsage};
    }
    // CLI11 has its own exit codes for usage errors; ours is 2.
    const int status = app.exit(error, out, err);
    return ExitNow{status == 0 ? kExitSuccess : kExitUsage};
  }

  // Decided by whether the option was typed, so cli.config stays empty when it was not.
  if (config_option->count() > 0) {
    cli.config = config;
  }
  cli.command = chosen_command(app);
  // One of the two ways to name what to cancel or close, and a change to make.
  const bool needs_target = cli.command == Command::Cancel || cli.command == Command::Close;
  // `cancel` alone stops here, while `cancel --all` and `cancel 42` pass. An id or symbol typed as
  // an empty string counts as not given.
  if (needs_target && cli.target.empty() && !cli.all) {
    err << fmt::format("{}: give {} or --all\nRun with --help for more information.\n",
                       cli.command == Command::Cancel ? "cancel" : "close",
                       cli.command == Command::Cancel ? "ORDER_ID" : "SYMBOL");
    return ExitNow{kExitUsage};
  }
  // Tests whether each option was given, not its value.
  if (cli.command == Command::Modify && !cli.new_quantity && !cli.new_limit_price &&
      !cli.new_stop_price) {
    err << "modify: give --quantity, --limit or --stop\nRun with --help for more information.\n";
    return ExitNow{kExitUsage};
  }
  // Rounds because a product can fall just short: 1.001 * 1000 is slightly below 1001 in a double,
  // and truncation would give 1000 ms. The result goes into the order arguments for the other
  // waiting commands too.
  cli.order.wait = std::chrono::milliseconds(std::llround(wait_seconds * 1000));
  return cli;
}

}  // namespace quorvane
