#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dxtrade/push/push_records.hpp"
#include "dxtrade/push/ws_envelope.hpp"
#include "models/records.hpp"
#include "state/broker_event.hpp"

namespace quorvane {

// The kinds of decoded push messages. Those whose payload is already what the
// state takes are its event types. The account id of AccountMetrics, Orders
// and Positions is always the envelope's, never one from the body.
namespace push {

// Accounts as the platform sends them; converted when the event is made.
struct Accounts {
  std::optional<DxTradeAccount> current;
  std::vector<DxTradeAccount> available;
};
using AccountSwitched = event::AccountSwitched;
using AccountMetrics = event::AccountMetrics;
using Orders = event::Orders;
using Positions = event::Positions;
using Instruments = event::Instruments;
struct Quotes {
  std::vector<Quote> quotes;
};
struct Trades {
  std::vector<Quote> quotes;
};
// SUMMARY bodies are checked but carry nothing the state keeps.
struct Summaries {
  std::vector<Quote> quotes;
};
using ShortLocateDestinations = event::ShortLocateDestinations;
using ShortLocateUpdate = event::ShortLocateUpdate;
struct ShortLocateOrders {
  std::vector<ShortLocate> locates;
};
using DefaultRoutes = event::DefaultRoutes;
// A type this client does not handle, or a body that did not decode.
struct Unhandled {
  std::string type;
  nlohmann::json body;
};

}  // namespace push

using PushMessage =
    std::variant<push::Accounts, push::AccountSwitched, push::AccountMetrics, push::Orders,
                 push::Positions, push::Instruments, push::Quotes, push::Trades, push::Summaries,
                 push::ShortLocateDestinations, push::ShortLocateUpdate, push::ShortLocateOrders,
                 push::DefaultRoutes, push::Unhandled>;

// Decodes the envelope's body by its type. Never fails: a body that does not
// match its record gives Unhandled, with a "[ws]" line while the switch is on.
PushMessage decode_push_message(WsEnvelope envelope);

// The ORDERS message of an account's decoded orders, normalised as pushed
// orders are.
PushMessage orders_message(std::string account, std::vector<Order> orders);

}  // namespace quorvane
