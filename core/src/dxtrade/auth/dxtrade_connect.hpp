#pragma once

#include "broker/broker_connection.hpp"
#include "broker/result.hpp"
#include "config/config.hpp"
#include "config/credential_store.hpp"
#include "dxtrade/auth/connect_settings.hpp"

namespace quorvane {

// Logs in to the DXtrade platform at the configured base_url with the
// credentials of the system store (or of the configuration file when the
// store cannot be reached), opens the push stream, selects the configured
// account and returns the first state with a DxTradeBroker.
Result<BrokerConnection> connect_dxtrade(const Config& config);

// The same with the credential store and waits given.
Result<BrokerConnection> connect_dxtrade(const Config& config, CredentialStore& credentials,
                                         const DxTradeSettings& settings);

}  // namespace quorvane
