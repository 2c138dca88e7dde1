#pragma once

#include <string>

#include "config/config.hpp"

namespace quorvane::ibkr {

// Where TWS / IB Gateway listens when the configuration does not say: IB
// Gateway's paper-trading port on this machine.
inline constexpr const char* kDefaultGatewayAddress = "127.0.0.1:4002";

// The address connect uses: the configured gateway_address, else the default.
inline std::string gateway_address(const BrokerConfig& broker) {
  return broker.gateway_address.value_or(kDefaultGatewayAddress);
}

}  // namespace quorvane::ibkr
