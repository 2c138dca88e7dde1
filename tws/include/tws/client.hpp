#pragma once

// A connection to TWS or IB Gateway over the TWS API socket protocol.
//
//   auto client = tws::Client::connect("127.0.0.1:4002", 2001);
//   auto positions = client->positions();
//   while (auto item = positions->take()) { ... }
//
// One reader thread per client decodes the gateway's messages and hands them
// to the subscriptions. Destroying the client closes the connection; every
// subscription then ends, so blocked takes return.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tws/records.hpp"
#include "tws/result.hpp"
#include "tws/subscription.hpp"

namespace tws {

class Connection;

struct Settings {
  std::chrono::milliseconds connect_timeout{10000};
  // From the first byte sent until the gateway's next valid order id.
  std::chrono::milliseconds handshake_timeout{10000};
  // Longest silence inside a one-shot answer (positions, account summary,
  // open orders, managed accounts, contract details, matching symbols, the
  // answer to a cancel or a what-if order) before it ends with ErrorKind::Timeout.
  std::chrono::milliseconds answer_timeout{30000};
};

class Client {
 public:
  // Connects, negotiates the server version, starts the API session with
  // `client_id` and waits for the gateway's next valid order id.
  // `address` is "host:port". Failure texts name what happened in the words
  // users search for: "Connection refused" (nothing listens), "connection
  // reset" (the gateway reset the handshake) and "failed to fill whole buffer"
  // (the gateway closed it before the session started, as TWS does after
  // rejecting a duplicate client id; its error is appended when one came,
  // and its code is the Error's `code`).
  static Result<Client> connect(std::string_view address, int client_id,
                                const Settings& settings = {});

  // A moved-from client may only be destroyed or assigned to.
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();

  int server_version() const;
  // As the gateway wrote it, e.g. "20250425 15:23:54 EST".
  const std::string& connection_time() const;
  int client_id() const;
  bool is_connected() const;

  // The account codes the gateway manages for this login, in its order.
  Result<std::vector<std::string>> managed_accounts();
  // A fresh order id: the gateway's next valid id, counted up per call.
  int next_order_id();

  // Positions of every account the login can see, then the end marker.
  // One positions request runs at a time; a second waits for the first's release.
  // With `receive`, each position goes to it as it arrives (see Receiver).
  Result<Subscription<Position>> positions(Receiver<Position> receive = {});
  // `tags` are sent comma-joined; items for every account of `group`, then the end marker.
  Result<Subscription<AccountSummaryItem>> account_summary(std::string_view group,
                                                           const std::vector<std::string>& tags);
  // Open orders of every API client and of TWS, with their statuses, then the
  // end marker. One request runs at a time. With `receive`, each item goes to
  // it as it arrives (see Receiver).
  Result<Subscription<OpenOrdersItem>> all_open_orders(Receiver<OpenOrdersItem> receive = {});
  // Daily P&L updates of `account`; runs until released or the connection goes.
  Result<Subscription<PnL>> pnl(std::string_view account, std::string_view model_code = {});
  // Every order message the gateway pushes on this connection: open orders,
  // statuses, executions, commission reports, and notices (order errors and
  // connection notices). Runs until released or the connection goes.
  Result<Subscription<OrderUpdate>> order_updates();

  // Sends the order under `order_id` (take it from next_order_id()) and
  // returns at once. The subscription carries what TWS says about this order
  // alone: open orders, statuses, executions and notices. A refusal (an error
  // notice such as 201, order rejected) is its last item and ends it with an
  // ErrorKind::Gateway error; notice 202 (order cancelled) ends it without
  // one. Releasing it only stops listening; the order stays at TWS.
  Result<Subscription<OrderUpdate>> place_order(int order_id, const Contract& contract,
                                                const Order& order);
  // Asks TWS to cancel the order. The subscription is that of place_order,
  // and ends with ErrorKind::Timeout after answer_timeout of silence; TWS
  // refuses the cancel of an unknown or finished order with an error notice
  // (10147, 10148, 161).
  Result<Subscription<OrderUpdate>> cancel_order(int order_id, const OrderCancel& cancel = {});
  // Sends `order` as a what-if order, which TWS only evaluates, and waits up
  // to answer_timeout for its margin and commission figures. A refusal is an
  // ErrorKind::Gateway error.
  Result<OrderPreview> preview_order(int order_id, const Contract& contract, Order order);
  // Every contract matching `contract`, then the end marker; none at all is
  // a valid answer. A contract TWS does not know is an ErrorKind::Gateway
  // error (200, no security definition).
  Result<Subscription<ContractDetails>> contract_details(const Contract& contract);
  // Contracts whose symbol or name matches `pattern`: TWS's one answer,
  // waited for up to answer_timeout.
  Result<std::vector<ContractDescription>> matching_symbols(std::string_view pattern);

  // Asks for `kind` of market data for the market-data requests that follow
  // on this connection. With Delayed, TWS streams live data where the account
  // has a subscription and delayed data elsewhere, and says per ticker which
  // (a MarketDataType item).
  Result<void> market_data_type(MarketDataKind kind);
  // Streams the ticks of `contract` (a stock by symbol, exchange and
  // currency, or by contract id) until released, which cancels them at the
  // gateway. Warnings about the ticker (10167 delayed data shown, 10090 part
  // not subscribed) arrive as Notice items and leave it streaming; a refusal
  // (354 no data, 200 no such contract) is its last item and ends it with an
  // ErrorKind::Gateway error. With `receive`, each item goes to it as it
  // arrives (see Receiver).
  Result<Subscription<MarketDataItem>> market_data(const Contract& contract,
                                                   Receiver<MarketDataItem> receive = {});
  // The day's completed orders (filled, cancelled, rejected) of this login,
  // or of API clients only with `api_only`, then the end marker. One request
  // runs at a time.
  Result<Subscription<CompletedOrder>> completed_orders(bool api_only = false);
  // The day's executions that match `filter`, each followed by its
  // commission report, then the end marker.
  Result<Subscription<ExecutionsItem>> executions(const ExecutionFilter& filter = {});
  // Daily P&L updates of one position; runs until released.
  Result<Subscription<PnLSingle>> pnl_single(std::string_view account, int con_id,
                                             std::string_view model_code = {});

 private:
  explicit Client(std::shared_ptr<Connection> connection);
  std::shared_ptr<Connection> connection_;
};

}  // namespace tws
