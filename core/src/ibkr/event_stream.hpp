#pragma once

#include <memory>

#include "broker/broker_connection.hpp"
#include "ibkr/ibkr_broker.hpp"
#include "ibkr/ibkr_settings.hpp"
#include "tws/client.hpp"

namespace quorvane::ibkr {

// The one-shot action that starts the position-polling thread, which starts
// the order-stream and P&L threads. Released unrun, it releases both
// subscriptions and its broker handle.
StartEventStream make_event_stream_starter(std::shared_ptr<IbkrBroker> broker,
                                           tws::Subscription<tws::OrderUpdate> order_updates,
                                           tws::Subscription<tws::PnL> pnl,
                                           const IbkrSettings& settings);

}  // namespace quorvane::ibkr
