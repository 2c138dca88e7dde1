#pragma once

#include <chrono>
#include <ostream>

#include "broker/broker_connection.hpp"
#include "broker/result.hpp"
#include "output/run_output.hpp"

namespace quorvane {

struct ProbeSettings {
  // How long the probe listens for pushed orders after the request.
  std::chrono::milliseconds listen_window{10000};
};

// The defaults, scaled like the DXtrade protocol waits when
// QUORVANE_DXTRADE_DELAY_SCALE is set.
Result<ProbeSettings> probe_settings_from_environment();

// The probe-history command: lists the handshake's orders, starts the event
// stream, asks the broker for the New York day's order history and dumps
// what it pushes back. Progress goes to the output's err, dumps and the
// summary (with --json one document of the pushed orders) to its out.
// Returns the process exit status.
int run_probe_history(BrokerConnection& connection, const ProbeSettings& settings,
                      RunOutput& output);

// The same with the settings from the environment.
int run_probe_history(BrokerConnection& connection, RunOutput& output);

}  // namespace quorvane
