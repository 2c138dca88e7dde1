#pragma once

#include <ostream>

#include "broker/broker_connection.hpp"
#include "config/config.hpp"
#include "main/command_line.hpp"
#include "orders/journal.hpp"
#include "output/run_output.hpp"

namespace quorvane {

// What a command body works with: the parsed command line, the loaded
// configuration, the fresh connection (its state is the snapshot; the event
// stream has not been started) and the journal of order actions. Results go
// to out, messages to err; JSON documents and failures through output, which
// keeps --json runs to one document.
struct CommandContext {
  const Cli& cli;
  const Config& config;
  BrokerConnection& connection;
  Journal& journal;
  std::ostream& out;
  std::ostream& err;
  RunOutput& output;
};

}  // namespace quorvane
