#pragma once

#include "broker/broker_connection.hpp"

namespace quorvane {

// The probe-history command: asks the broker for today's order history and
// dumps what it pushes back. Returns the process exit status.
int run_probe_history(BrokerConnection& connection);

}  // namespace quorvane
