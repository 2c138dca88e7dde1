#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "broker/broker.hpp"
#include "dxtrade/auth/cookie_jar.hpp"
#include "net/header_list.hpp"
#include "net/http_client.hpp"

namespace quorvane {

// What a successful DXtrade connect leaves behind for the session's requests.
struct DxTradeSession {
  std::string base_url;  // without trailing "/"
  std::string csrf_token;
  std::string tracking_id;
  std::optional<std::string> default_stock_route;
  HttpClient agent;
  CookieMap cookies;
  std::optional<std::string> account_id;
};

// The DXtrade implementation of Broker: one web session on one HTTP agent.
// Shared between threads; the cookie jar and the account id each have their
// own lock and are never locked together. The requests live beside this
// file: trading_requests.cpp, market_data_requests.cpp and
// history_and_locate_requests.cpp.
class DxTradeBroker final : public Broker {
 public:
  explicit DxTradeBroker(DxTradeSession session);

  const std::string& base_url() const { return base_url_; }
  const std::string& csrf_token() const { return csrf_token_; }
  const std::string& tracking_id() const { return tracking_id_; }
  const std::optional<std::string>& default_stock_route() const { return default_stock_route_; }
  HttpClient& agent() { return agent_; }
  // The Cookie value of the jar at this moment.
  std::string current_cookie_header();

  Result<std::string> close_position(const std::string& position_code,
                                     const std::string& symbol) override;
  Result<std::vector<SymbolMatch>> search_symbols(const std::string& query) override;
  Result<Instrument> instrument_details(const std::string& symbol) override;
  Result<void> switch_account(const std::string& account_id) override;
  Result<void> subscribe_instruments(const std::vector<std::string>& symbols) override;
  // The instrument and market-data subscription: the platform pushes the
  // prices on its stream.
  Result<void> subscribe_quotes(const std::vector<std::string>& symbols) override {
    return subscribe_instruments(symbols);
  }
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

 private:
  std::string base_url_;
  std::string csrf_token_;
  std::string tracking_id_;
  std::optional<std::string> default_stock_route_;
  HttpClient agent_;
  CookieJar cookie_jar_;
  mutable std::mutex account_mutex_;
  std::optional<std::string> account_id_;
};

// The sixteen headers of every REST request after connect, built fresh with
// the jar's cookies of this moment.
HeaderList xhr_headers(DxTradeBroker& broker);

}  // namespace quorvane
