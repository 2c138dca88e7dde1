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

  Result<std::string> place_order(const std::string& symbol, const std::string& side,
                                  const std::string& order_type, double quantity,
                                  std::optional<double> limit_price,
                                  const std::string& time_in_force,
                                  const std::optional<std::string>& position_effect,
                                  const std::optional<std::string>& instrument_id) override;
  Result<std::string> cancel_order(const std::string& account_id,
                                   const std::string& order_id) override;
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
  Result<OrderPreview> preview_order(const OrderTicket& ticket) override;
  std::optional<std::string> order_refusal(const std::string& order_id) const override;

  // The connected client, or "IBKR client disconnected" once disconnect ran.
  Result<std::shared_ptr<tws::Client>> client() const;
  std::string active_account() const;
  const ShutdownFlag& shutdown_flag() const { return shutdown_; }

 private:
  ShutdownFlag shutdown_;
  mutable std::mutex client_mutex_;
  std::shared_ptr<tws::Client> client_;
  mutable std::shared_mutex account_mutex_;
  std::string active_account_;
};

// Opens the TWS API connection, picks the account, applies the live-account
// guard and builds the first snapshot.
Result<BrokerConnection> connect(const Config& config, const IbkrSettings& settings = {});

}  // namespace quorvane::ibkr
