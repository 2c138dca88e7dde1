#include "ibkr/event_stream.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <optional>
#include <thread>
#include <unordered_map>

#include "ibkr/account_fetch.hpp"
#include "ibkr/order_mapping.hpp"
#include "ibkr/order_notices.hpp"

namespace quorvane::ibkr {

namespace {

using EventSender = ChannelSender<BrokerEvent>;

// Whether the gateway still holds the connection. Once it is lost, each
// thread of the stream ends and lets go of its sender, so that the channel
// closes and its reader learns the connection is gone.
bool gateway_connected(const IbkrBroker& broker) {
  auto client = broker.client();
  return client && (*client)->is_connected();
}

void poll_positions(const std::shared_ptr<IbkrBroker>& broker, const EventSender& events,
                    const IbkrSettings& settings) {
  const auto& shutdown = *broker->shutdown_flag();
  for (;;) {
    for (int step = 0; step < settings.poll_steps; ++step) {
      if (shutdown.load()) {
        return;
      }
      if (!gateway_connected(*broker)) {
        // The quote feed holds a sender of the stream as well.
        broker->quote_feed().detach();
        return;
      }
      std::this_thread::sleep_for(settings.poll_step);
    }
    if (shutdown.load()) {
      return;
    }
    auto client = broker->client();
    if (!client) {
      return;
    }
    std::string account = broker->active_account();
    // A poll that failed says nothing about the positions: nothing is sent.
    auto positions = fetch_account_positions(**client, account);
    if (positions && !events.send(event::Positions{std::move(account), std::move(*positions)})) {
      return;
    }
  }
}

// The order as TWS last described it, or as this connection placed it when
// TWS refused it before describing it; null when the order is not known.
std::optional<tws::OpenOrder> known_order(
    IbkrBroker& broker, const std::unordered_map<int, tws::OpenOrder>& open_orders, int order_id) {
  if (const auto found = open_orders.find(order_id); found != open_orders.end()) {
    return found->second;
  }
  return broker.sent_orders().placed(order_id);
}

// An order known only by its status: its id, status and fill figures, and
// nothing the status does not tell.
Order order_from_status(const tws::OrderStatus& status) {
  tws::OpenOrder bare;
  bare.orderId = status.orderId;
  Order order = build_order(bare, &status);
  order.account.reset();
  order.type.reset();
  order.instrument.reset();
  order.side.reset();
  order.tif.reset();
  order.timeInForce.reset();
  order.quantity.reset();
  return order;
}

void stream_orders(const std::shared_ptr<IbkrBroker>& broker,
                   tws::Subscription<tws::OrderUpdate>& updates, const EventSender& events,
                   const IbkrSettings& settings) {
  std::unordered_map<int, tws::OpenOrder> open_orders;
  std::unordered_map<int, tws::OrderStatus> statuses;
  const auto send = [&](Order order) {
    return events.send(event::Orders{broker->active_account(), {std::move(order)}});
  };
  const auto status_of = [&](int id) -> const tws::OrderStatus* {
    const auto status = statuses.find(id);
    return status == statuses.end() ? nullptr : &status->second;
  };
  while (!broker->shutdown_flag()->load()) {
    auto update = updates.try_take();
    if (!update) {
      if (!gateway_connected(*broker)) {
        return;
      }
      std::this_thread::sleep_for(settings.order_stream_idle);
      continue;
    }
    if (auto* open_order = std::get_if<tws::OpenOrder>(&*update)) {
      // A what-if answer only evaluates an order; nothing was placed.
      if (open_order->order.whatIf) {
        continue;
      }
      const int id = open_order->orderId;
      const auto& stored = open_orders[id] = std::move(*open_order);
      if (!send(build_order(stored, status_of(id)))) {
        return;
      }
    } else if (auto* status = std::get_if<tws::OrderStatus>(&*update)) {
      const int id = status->orderId;
      const auto& stored = statuses[id] = std::move(*status);
      // TWS may say no more than the status of an order this stream has not
      // seen described (the exits it cancels with their entry, say); the
      // order then carries what the status tells.
      const std::optional<tws::OpenOrder> described = known_order(*broker, open_orders, id);
      if (!send(described ? build_order(*described, &stored) : order_from_status(stored))) {
        return;
      }
    } else if (auto* notice = std::get_if<tws::Notice>(&*update)) {
      if (notice->id == -1 || !is_order_error(notice->code)) {
        continue;
      }
      // Recorded before the event leaves, so whoever sees the rejection can
      // ask for its reason.
      broker->sent_orders().record_refusal(notice->id, notice->message);
      if (!refuses_the_order(notice->code)) {
        continue;
      }
      const std::optional<tws::OpenOrder> refused = known_order(*broker, open_orders, notice->id);
      if (!refused) {
        continue;
      }
      Order rejected = build_order(*refused, status_of(notice->id));
      rejected.status = "REJECTED";
      if (!send(std::move(rejected))) {
        return;
      }
    }
  }
}

// Uses each P&L update as the trigger for a new account summary. The account is read once at the
// start, so these events keep naming it even if the active account changes.
void stream_pnl(const std::shared_ptr<IbkrBroker>& broker, tws::Subscription<tws::PnL>& pnl,
                const EventSender& events) {
  const std::string account = broker->active_account();
  while (auto update = pnl.take()) {
    auto client = broker->client();
    if (!client) {
      return;
    }
    // A failed summary becomes empty metrics, so the P&L figures are still sent.
    const AccountMetrics summary =
        fetch_account_summary(**client, account).value_or(AccountMetrics{});
    AccountMetrics metrics;
    metrics.availableFunds = summary.availableFunds;
    metrics.equity = summary.equity;
    metrics.initialMargin = summary.initialMargin;
    metrics.maintenanceMargin = summary.maintenanceMargin;
    metrics.netLiquidation = summary.netLiquidation;
    metrics.cashWithoutLoan = summary.cashWithoutLoan;
    metrics.stockBuyingPower = summary.stockBuyingPower;
    // The three P&L figures come from the update, not from the openPl and dayClosedPl of the
    // summary.
    metrics.openPl = update->unrealizedPnL;
    // A missing realized P&L is sent as 0.
    metrics.dayClosedPl = update->realizedPnL.value_or(0.0);
    metrics.dayNetPl = update->dailyPnL;
    if (!events.send(event::AccountMetrics{metrics, account})) {
      return;
    }
  }
}

}  // namespace

StartEventStream make_event_stream_starter(std::shared_ptr<IbkrBroker> broker,
                                           tws::Subscription<tws::OrderUpdate> order_updates,
                                           tws::Subscription<tws::PnL> pnl,
                                           const IbkrSettings& settings) {
  return StartEventStream([broker = std::move(broker), order_updates = std::move(order_updates),
                           pnl = std::move(pnl), settings]() mutable -> Result<EventStream> {
    auto [sender, receiver] = make_channel<BrokerEvent>();
    broker->quote_feed().attach(sender);
    std::thread polling([broker = std::move(broker), order_updates = std::move(order_updates),
                         pnl = std::move(pnl), events = std::move(sender), settings]() mutable {
      std::thread([broker, updates = std::move(order_updates), events, settings]() mutable {
        stream_orders(broker, updates, events, settings);
        fmt::print(stderr, "[ibkr] order stream thread exited\n");
      }).detach();
      std::thread([broker, pnl = std::move(pnl), events]() mutable {
        stream_pnl(broker, pnl, events);
        fmt::print(stderr, "[ibkr] P&L stream thread exited\n");
      }).detach();
      poll_positions(broker, events, settings);
      fmt::print(stderr, "[ibkr] position polling thread exited\n");
    });
    return EventStream{std::move(receiver), DetachedThread(std::move(polling))};
  });
}

}  // namespace quorvane::ibkr
