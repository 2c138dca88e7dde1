#include "cli_run.hpp"

#include <fmt/format.h>

#include <fstream>

#include "child_process.hpp"

namespace quorvane::testing {

namespace {

// The keyring daemon may claim its bus name a moment after the session
// script goes on; a client that asks earlier gets a second, locked daemon
// started by bus activation. Asking whether the name has an owner starts
// nothing.
constexpr const char* kAfterKeyringIsUp =
    "for _ in $(seq 1 200); do "
    "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
    "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null "
    "| grep -q 'boolean true' && break; sleep 0.01; done; exec \"$0\" \"$@\"";

}  // namespace

CliRun run_cli(const std::filesystem::path& folder, const std::string& base_url,
               const std::string& account_toml, const CliOptions& options) {
  const auto config = folder / "config.toml";
  std::ofstream(config) << fmt::format(
      "[broker]\nbroker_type = \"dxtrade\"\nbase_url = \"{}\"\nusername = \"demo\"\n"
      "password = \"demo\"\n\n[account]\n{}\n",
      base_url, account_toml);
  auto environment = options.environment;
  // A fresh bus and keyring for every run, also inside the test script's own.
  environment.emplace("QUORVANE_PRIVATE_BUS", std::nullopt);
  environment.emplace("QUORVANE_DXTRADE_DELAY_SCALE", fmt::format("{}", options.delay_scale));
  const auto started = std::chrono::steady_clock::now();
  ChildProcess cli({QUORVANE_SECRET_SERVICE_SCRIPT, "/bin/sh", "-c", kAfterKeyringIsUp,
                    QUORVANE_CLI_PATH, "--config", config.string(), options.command},
                   environment, folder / "cli.out", folder / "cli.err");
  CliRun run;
  run.exit_status = cli.wait_for(options.limit);
  run.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  run.out = read_file(folder / "cli.out");
  run.err = read_file(folder / "cli.err");
  return run;
}

}  // namespace quorvane::testing
