/*
 * Holds the state of a logged-in session and hands it to the request code, which builds its
 * headers through xhr_headers. Cookies and the account id can change after construction, so their
 * readers lock and return copies. switch_account updates both, the cookies during the exchange and
 * the account id only once the platform has accepted.
 */
#include "dxtrade/dxtrade_broker.hpp"

#include "dxtrade/auth/account_switch.hpp"
#include "dxtrade/auth/browser_headers.hpp"

namespace quorvane {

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

std::optional<std::string> DxTradeBroker::trading_account() const {
  std::lock_guard lock(account_mutex_);
  return account_id_;
}

HeaderList xhr_headers(DxTradeBroker& broker) {
  return xhr_header_set(broker.base_url(), broker.csrf_token(), broker.tracking_id(),
                        broker.current_cookie_header());
}

Result<void> DxTradeBroker::switch_account(const std::string& account_id) {
  {
    // Held across the request so the reply's cookies land under the same lock.
    std::lock_guard lock(cookie_jar_.mutex);
    // Passes the cookies directly, because current_cookie_header would lock the same mutex a
    // second time.
    auto answer =
        post_account_switch(agent_, base_url_, csrf_token_, account_id, cookie_jar_.cookies);
    if (!answer) {
      return std::move(answer).error();
    }
    // An answer can arrive and still be a refusal; account_id_ then keeps the previous account.
    if (answer->refused()) {
      return switch_failure(account_id, *answer);
    }
  }
  // The inner scope has released the cookie lock by now, so the two locks do not nest and cannot
  // deadlock through opposite orders.
  std::lock_guard lock(account_mutex_);
  account_id_ = account_id;
  return {};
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

void DxTradeBroker::disconnect() {}

}  // namespace quorvane
