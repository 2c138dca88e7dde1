#include "main/command_line.hpp"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <array>
#include <string_view>

namespace quorvane {

namespace {

struct CommandInfo {
  Command command;
  const char* name;
  const char* help;
};

constexpr std::array<CommandInfo, 5> kCommands = {{
    {Command::Status, "status", "Connect and show account status"},
    {Command::Positions, "positions", "Connect and show open positions"},
    {Command::Orders, "orders", "Connect and show pending orders"},
    {Command::Accounts, "accounts", "Show accounts"},
    {Command::ProbeHistory, "probe-history",
     "Probe trade journal and trade history endpoints (dumps raw JSON)"},
}};

constexpr int kUsageErrorStatus = 2;

// CLI11 answers an unknown command with "A subcommand is required"; the
// word the user typed is left over in remaining().
std::optional<std::string> unknown_command(const CLI::App& app, const CLI::ParseError& error) {
  if (dynamic_cast<const CLI::RequiredError*>(&error) == nullptr ||
      !app.get_subcommands().empty()) {
    return std::nullopt;
  }
  for (const std::string& argument : app.remaining()) {
    if (argument != "--") {
      return argument;
    }
  }
  return std::nullopt;
}

std::string command_names() {
  std::string names;
  for (const CommandInfo& info : kCommands) {
    names += names.empty() ? "" : ", ";
    names += info.name;
  }
  return names;
}

}  // namespace

std::variant<Cli, ExitNow> parse_command_line(int argc, const char* const* argv, std::ostream& out,
                                              std::ostream& err) {
  CLI::App app{"Quorvane CLI", "quorvane-cli"};
  app.set_version_flag("-V,--version", "quorvane-cli 0.9.114 (ec5463a5)");
  Cli cli;
  std::string config;
  CLI::Option* config_option =
      app.add_option("-c,--config", config, "Path to config file")->type_name("<CONFIG>");
  for (const CommandInfo& info : kCommands) {
    // -c may also follow the command.
    app.add_subcommand(info.name, info.help)->fallthrough();
  }
  app.require_subcommand(1);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (auto word = unknown_command(app, error)) {
      err << fmt::format("Unknown command `{}`; expected one of: {}\n", *word, command_names())
          << "Run with --help for more information.\n";
      return ExitNow{kUsageErrorStatus};
    }
    // CLI11 has its own exit codes for usage errors; ours is 2.
    const int status = app.exit(error, out, err);
    return ExitNow{status == 0 ? 0 : kUsageErrorStatus};
  }

  if (config_option->count() > 0) {
    cli.config = config;
  }
  const CLI::App* chosen = app.get_subcommands().front();
  for (const CommandInfo& info : kCommands) {
    if (chosen->get_name() == info.name) {
      cli.command = info.command;
    }
  }
  return cli;
}

}  // namespace quorvane
