#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace quorvane {

// The commands in their declared order, which is also the dispatch order.
// The first five are the reports and the history probe; the rest trade.
enum class Command {
  Status,
  Positions,
  Orders,
  Accounts,
  ProbeHistory,
  Search,
  Instrument,
  Quote,
  Buy,
  Sell,
  Cancel,
  Close,
  History,
  Fills,
  LocateRequest,
  LocateAccept,
  LocateDecline,
};

// An order as the user typed it on the command line.
struct OrderArguments {
  std::string symbol;
  double quantity = 0;
  std::optional<double> limit_price;  // a limit order when present, else market
  std::string time_in_force = "DAY";  // DAY, GTC, IOC or FOK
  bool preview = false;
  std::chrono::milliseconds wait{10000};  // for the broker's acknowledgement
};

struct Cli {
  std::optional<std::string> config;
  Command command = Command::Status;
  bool json = false;  // one JSON document on standard output instead of text
  bool yes = false;   // send without asking
  // search: the query; instrument, close, locate request: the symbol;
  // cancel: the order id; locate accept and decline: the locate id.
  std::string target;
  std::vector<std::string> symbols;          // quote
  OrderArguments order;                      // buy and sell; locate request uses its quantity
  std::optional<std::string> position_code;  // close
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
