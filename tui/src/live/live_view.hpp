#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "broker/broker_connection.hpp"
#include "config/config.hpp"
#include "live/background_connect.hpp"
#include "live/order_desk.hpp"

namespace quorvane::tui {

struct LiveViewSetup {
  const Config* config = nullptr;
  BrokerConnection* connection = nullptr;  // fresh: its event stream not started
  std::vector<std::string> symbols;        // for the watch list, beside the account's
  std::string account_id;                  // the account orders go to
  bool live = true;
  // Sends what the keys ask for; none: hotkeys and cancels refuse, saying so.
  OrderDesk* desk = nullptr;
  // Connects again after the connection was lost, with a growing pause
  // between tries; none: a lost connection stays lost.
  ConnectBroker connect;
};

// Shows the account live until the user leaves (q, Ctrl+C) or a signal
// ends the view (SIGTERM, SIGHUP); the terminal is given back in every case.
// The view takes over the connection's snapshot and broker handle.
// What the view could not start with goes to `err` once the terminal is
// back. Returns the exit status: 0 when the user left, 1 when the view could
// not start, 128 + the signal's number after an ending signal.
int run_live_view(const LiveViewSetup& setup, std::ostream& err);

}  // namespace quorvane::tui
