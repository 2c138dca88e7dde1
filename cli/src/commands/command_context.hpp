#pragma once

#include <ostream>

#include "broker/broker_connection.hpp"
#include "config/config.hpp"
#include "journal/journal.hpp"
#include "main/command_line.hpp"

namespace quorvane {

// What a command body works with: the parsed command line, the loaded
// configuration, the fresh connection (its state is the snapshot; the event
// stream has not been started) and the journal of order actions. Results go
// to out, messages to err.
struct CommandContext {
  const Cli& cli;
  const Config& config;
  BrokerConnection& connection;
  Journal& journal;
  std::ostream& out;
  std::ostream& err;
};

}  // namespace quorvane
