#pragma once

#include <string>

#include "broker/broker_connection.hpp"
#include "broker/result.hpp"
#include "config/config.hpp"

namespace quorvane {

// Connects the broker that the configuration's broker_type names
// (Interactive Brokers for "ibkr", DXtrade otherwise), handing it the whole
// configuration.
Result<BrokerConnection> connect_broker(const Config& config);

// What the start-up line names: the base_url, or for Interactive Brokers
// without one the gateway address that connect uses.
std::string connect_target(const Config& config);

}  // namespace quorvane
