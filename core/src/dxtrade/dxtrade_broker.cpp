#include "dxtrade/dxtrade_broker.hpp"

#include "dxtrade/auth/account_switch.hpp"
#include "dxtrade/auth/browser_headers.hpp"

namespace quorvane {

namespace {

BrokerError not_implemented(const char* operation) {
  return BrokerError::config(std::string(operation) + " is not implemented for DXtrade yet");
}

}  // namespace

DxTradeBroker::DxTradeBroker(DxTradeSession session)
    : base_url_(std::move(session.base_url)),
      csrf_token_(std::move(session.csrf_token)),
      tracking_id_(std::move(session.tracking_id)),
      default_stock_route_(std::move(session.default_stock_route)),
      agent_(std::move(session.agent)),
      account_id_(std::move(session.account_id)) {
  cookie_jar_.cookies = std::move(session.cookies);
}

std::string DxTradeBroker::current_cookie_header() {
  std::lock_guard lock(cookie_jar_.mutex);
  return cookie_header(cookie_jar_.cookies);
}

std::optional<std::string> DxTradeBroker::account_id() const {
  std::lock_guard lock(account_mutex_);
  return account_id_;
}

HeaderList xhr_headers(DxTradeBroker& broker) {
  return xhr_header_set(broker.base_url(), broker.csrf_token(), broker.tracking_id(),
                        broker.current_cookie_header());
}

Result<std::string> DxTradeBroker::place_order(const std::string&, const std::string&,
                                               const std::string&, double, std::optional<double>,
                                               const std::string&,
                                               const std::optional<std::string>&,
                                               const std::optional<std::string>&) {
  return not_implemented("place_order");
}

Result<std::string> DxTradeBroker::cancel_order(const std::string&, const std::string&) {
  return not_implemented("cancel_order");
}

Result<std::string> DxTradeBroker::close_position(const std::string&, const std::string&) {
  return not_implemented("close_position");
}

Result<std::vector<SymbolMatch>> DxTradeBroker::search_symbols(const std::string&) {
  return not_implemented("search_symbols");
}

Result<Instrument> DxTradeBroker::instrument_details(const std::string&) {
  return not_implemented("instrument_details");
}

Result<void> DxTradeBroker::switch_account(const std::string& account_id) {
  {
    // Held across the request so the reply's cookies land under the same lock.
    std::lock_guard lock(cookie_jar_.mutex);
    auto switched =
        post_account_switch(agent_, base_url_, csrf_token_, account_id, cookie_jar_.cookies);
    if (!switched) {
      return switched;
    }
  }
  std::lock_guard lock(account_mutex_);
  account_id_ = account_id;
  return {};
}

Result<void> DxTradeBroker::subscribe_instruments(const std::vector<std::string>&) {
  return not_implemented("subscribe_instruments");
}

Result<std::vector<Position>> DxTradeBroker::fetch_positions() {
  return std::vector<Position>{};
}

Result<std::vector<Order>> DxTradeBroker::fetch_open_orders() {
  return std::vector<Order>{};
}

std::string DxTradeBroker::broker_name() const {
  return "dxtrade";
}

Result<void> DxTradeBroker::request_order_history(std::int64_t, std::int64_t) {
  return not_implemented("request_order_history");
}

Result<void> DxTradeBroker::request_short_locate(const std::string&, std::int64_t) {
  return not_implemented("request_short_locate");
}

Result<void> DxTradeBroker::accept_short_locate(const std::string&) {
  return not_implemented("accept_short_locate");
}

Result<void> DxTradeBroker::decline_short_locate(const std::string&) {
  return not_implemented("decline_short_locate");
}

void DxTradeBroker::disconnect() {}

}  // namespace quorvane
