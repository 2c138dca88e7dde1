#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <variant>

namespace quorvane {

// The commands in their declared order, which is also the dispatch order.
enum class Command { Status, Positions, Orders, Accounts, ProbeHistory };

struct Cli {
  std::optional<std::string> config;
  Command command = Command::Status;
};

// The run ends here with this exit status: 0 after help or version, 2 after
// a usage error. The parser has already printed its text.
struct ExitNow {
  int status = 0;
};

// Parses the command line. Help and version go to `out`, usage errors to
// `err`.
std::variant<Cli, ExitNow> parse_command_line(int argc, const char* const* argv, std::ostream& out,
                                              std::ostream& err);

}  // namespace quorvane
