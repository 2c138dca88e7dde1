#include "ibkr/ibkr_broker.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "ibkr/account_fetch.hpp"
#include "ibkr/open_orders_fetch.hpp"

namespace quorvane::ibkr {

namespace {

BrokerError short_locate_unsupported() {
  return BrokerError::http("Short locate not supported");
}

}  // namespace

IbkrBroker::IbkrBroker(std::shared_ptr<tws::Client> client, std::string active_account,
                       ShutdownFlag shutdown)
    : shutdown_(std::move(shutdown)),
      client_(std::move(client)),
      active_account_(std::move(active_account)) {}

Result<std::shared_ptr<tws::Client>> IbkrBroker::client() const {
  std::lock_guard lock(client_mutex_);
  if (!client_) {
    return BrokerError::config("IBKR client disconnected");
  }
  return client_;
}

std::string IbkrBroker::active_account() const {
  std::shared_lock lock(account_mutex_);
  return active_account_;
}

Result<std::string> IbkrBroker::place_order(const std::string&, const std::string&,
                                            const std::string& order_type, double,
                                            std::optional<double> limit_price, const std::string&,
                                            const std::optional<std::string>&,
                                            const std::optional<std::string>&) {
  if (order_type != "MARKET" && order_type != "LIMIT") {
    return BrokerError::config("Unsupported order type: " + order_type);
  }
  if (order_type == "LIMIT" && !limit_price) {
    return BrokerError::config("Limit price required for LIMIT orders");
  }
  auto client = this->client();
  if (!client) {
    return std::move(client).error();
  }
  return BrokerError::config("Failed to place order: order submission is not available yet");
}

Result<std::string> IbkrBroker::cancel_order(const std::string&, const std::string&) {
  auto client = this->client();
  if (!client) {
    return std::move(client).error();
  }
  return BrokerError::config("Failed to cancel order: order cancellation is not available yet");
}

Result<std::string> IbkrBroker::close_position(const std::string&, const std::string& symbol) {
  return BrokerError::config(fmt::format("Use close_symbol_position for {} instead", symbol));
}

Result<std::vector<SymbolMatch>> IbkrBroker::search_symbols(const std::string&) {
  auto client = this->client();
  if (!client) {
    return std::move(client).error();
  }
  return BrokerError::config("Symbol search through TWS is not available yet");
}

Result<Instrument> IbkrBroker::instrument_details(const std::string&) {
  auto client = this->client();
  if (!client) {
    return std::move(client).error();
  }
  return BrokerError::config("Contract details through TWS are not available yet");
}

Result<void> IbkrBroker::switch_account(const std::string& account_id) {
  std::unique_lock lock(account_mutex_);
  active_account_ = account_id;
  return {};
}

Result<void> IbkrBroker::subscribe_instruments(const std::vector<std::string>&) {
  return {};
}

Result<std::vector<Position>> IbkrBroker::fetch_positions() {
  auto client = this->client();
  if (!client) {
    return std::move(client).error();
  }
  return fetch_account_positions(**client, active_account());
}

Result<std::vector<Order>> IbkrBroker::fetch_open_orders() {
  auto client = this->client();
  if (!client) {
    return std::move(client).error();
  }
  return fetch_all_open_orders(**client);
}

std::string IbkrBroker::broker_name() const {
  return "ibkr";
}

Result<void> IbkrBroker::request_order_history(std::int64_t, std::int64_t) {
  return {};
}

Result<void> IbkrBroker::request_short_locate(const std::string&, std::int64_t) {
  return short_locate_unsupported();
}

Result<void> IbkrBroker::accept_short_locate(const std::string&) {
  return short_locate_unsupported();
}

Result<void> IbkrBroker::decline_short_locate(const std::string&) {
  return short_locate_unsupported();
}

void IbkrBroker::disconnect() {
  fmt::print(stderr, "[ibkr] disconnect: setting shutdown flag\n");
  shutdown_->store(true);
  std::shared_ptr<tws::Client> dropped;
  {
    std::lock_guard lock(client_mutex_);
    dropped.swap(client_);
  }
  if (dropped) {
    // Other holders (a running request, a stream thread) keep the connection
    // open until they finish.
    dropped.reset();
    fmt::print(stderr, "[ibkr] disconnect: client dropped, subscriptions will unblock\n");
  } else {
    fmt::print(stderr, "[ibkr] disconnect: client already gone\n");
  }
}

}  // namespace quorvane::ibkr
