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
  Modify,
  Tui,
  Watch,
};

// An order as the user typed it on the command line.
struct OrderArguments {
  std::string symbol;
  double quantity = 0;
  std::optional<double> limit_price;    // a limit order when present, else market
  std::optional<double> stop_price;     // a stop (stop-limit with a limit); a trail's first stop
  std::optional<double> trail_amount;   // a trailing stop this far from the market
  std::optional<double> trail_percent;  // or this many percent from it
  std::optional<double> take_profit;    // exit orders attached to the entry
  std::optional<double> stop_loss;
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
  std::vector<std::string> symbols;          // quote, tui, watch
  std::optional<double> watch_seconds;       // watch: how long; absent: until interrupted
  OrderArguments order;                      // buy and sell; locate request uses its quantity
  std::optional<std::string> position_code;  // close
  // modify: what changes of the order `target`.
  std::optional<double> new_quantity;
  std::optional<double> new_limit_price;
  std::optional<double> new_stop_price;
  bool all = false;                        // cancel and close: every order or position
  std::optional<std::string> only_symbol;  // cancel --all: of this symbol only
  bool long_table = false;                 // orders and positions: the columns to act on a row
  bool working_only = false;               // orders: without those in a final status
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
