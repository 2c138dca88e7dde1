/*
 * Branches on the broker type twice, once to connect and once to name the target, so a new broker
 * needs a case in both functions.
 */
#include "main/connector_choice.hpp"

#include "dxtrade/auth/dxtrade_connect.hpp"
#include "ibkr/gateway_address.hpp"
#include "ibkr/ibkr_broker.hpp"
#include "ibkr/ibkr_settings.hpp"

namespace quorvane {

Result<BrokerConnection> connect_broker(const Config& config) {
  if (config.broker.broker_type == BrokerType::Ibkr) {
    auto settings = ibkr::ibkr_settings_from_environment();
    // Unusable settings end the call here, before any attempt to connect.
    if (!settings) {
      return std::move(settings).error();
    }
    return ibkr::connect(config, *settings);
  }
  return connect_dxtrade(config);
}

std::string connect_target(const Config& config) {
  if (config.broker.broker_type == BrokerType::Ibkr && config.broker.base_url.empty()) {
    return ibkr::gateway_address(config.broker);
  }
  return config.broker.base_url;
}

}  // namespace quorvane
