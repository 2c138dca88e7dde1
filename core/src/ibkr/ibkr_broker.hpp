#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "broker/broker.hpp"
#include "broker/broker_connection.hpp"
#include "config/config.hpp"
#include "ibkr/ibkr_settings.hpp"
#include "ibkr/quote_feed.hpp"
#include "ibkr/sent_orders.hpp"
#include "tws/client.hpp"

namespace quorvane::ibkr {

using ShutdownFlag = std::shared_ptr<std::atomic<bool>>;

// The Interactive Brokers side of the broker interface. Shared between the
// front end and the stream threads; the client handle and the active account
// each have their own lock, never held across a request.
class IbkrBroker final : public Broker {
 public:
  IbkrBroker(std::shared_ptr<tws::Client> client, std::string active_account,
             ShutdownFlag shutdown);

  Result<std::string> close_position(const std::string& position_code,
                                     const std::string& symbol) override;
  Result<std::vector<SymbolMatch>> search_symbols(const std::string& query) override;
  Result<Instrument> instrument_details(const std::string& symbol) override;
  Result<void> switch_account(const std::string& account_id) override;
  Result<void> subscribe_instruments(const std::vector<std::string>& symbols) override;
  Result<std::vector<Position>> fetch_positions() override;
  Result<std::vector<Order>> fetch_open_orders() override;
  std::string broker_name() const override;
  Result<void> request_order_history(std::int64_t from_ms, std::int64_t to_ms) override;
  Result<void> request_short_locate(const std::string& symbol, std::int64_t quantity) override;
  Result<void> accept_short_locate(const std::string& short_locate_order_id) override;
  Result<void> decline_short_locate(const std::string& locate_id) override;
  void disconnect() override;
  Result<OrderReceipt> submit_order(const OrderTicket& ticket) override;
  Result<CancelReceipt> request_cancel(const std::string& account_id,
                                       const std::string& order_id) override;
  Result<OrderPreview> preview_order(const OrderTicket& ticket) override;
  Result<void> check_ticket(const OrderTicket& ticket) const override;
  Result<OrderReceipt> modify_order(const std::string& order_id,
                                    const OrderChange& change) override;
  std::optional<std::string> order_refusal(const std::string& order_id) const override;
  std::optional<std::string> trading_account() const override;
  Result<void> subscribe_quotes(const std::vector<std::string>& symbols) override;
  std::optional<std::string> quote_failure(const std::string& symbol) const override;
  Result<std::vector<Order>> fetch_finished_orders(std::int64_t from_ms) override;
  Result<std::vector<Fill>> fetch_fills(std::int64_t from_ms) override;

  // The connected client, or "IBKR client disconnected" once disconnect ran.
  Result<std::shared_ptr<tws::Client>> client() const;
  std::string active_account() const;
  const ShutdownFlag& shutdown_flag() const { return shutdown_; }
  // Written by the order-stream thread as TWS's notices arrive.
  SentOrders& sent_orders() { return sent_orders_; }
  // Given the event stream's sender when the stream starts.
  QuoteFeed& quote_feed() { return quotes_; }

 private:
  struct PreparedOrders {
    std::shared_ptr<tws::Client> client;
    std::vector<tws::OpenOrder> orders;  // the entry, then its exits
  };
  // The stock orders for a ticket under fresh order ids, with the client to
  // send them on; the ticket is checked before any connection is needed.
  // `with_exits` false leaves the exits out.
  Result<PreparedOrders> prepare_orders(const OrderTicket& ticket, bool with_exits) const;
  // Sends the orders in turn, each recorded first; stops at the first that
  // cannot be sent.
  Result<void> send_orders(const PreparedOrders& prepared);

  ShutdownFlag shutdown_;
  mutable std::mutex client_mutex_;
  std::shared_ptr<tws::Client> client_;
  mutable std::shared_mutex account_mutex_;
  std::string active_account_;
  SentOrders sent_orders_;
  QuoteFeed quotes_;
};

// Opens the TWS API connection, picks the account, applies the live-account
// guard and builds the first snapshot.
Result<BrokerConnection> connect(const Config& config, const IbkrSettings& settings = {});

}  // namespace quorvane::ibkr
