#pragma once

// One TWS API connection: the socket, the handshake, the reader thread and
// the routing of decoded messages to the requests waiting for them.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "socket.hpp"
#include "tws/client.hpp"
#include "tws/records.hpp"
#include "tws/result.hpp"
#include "tws/subscription.hpp"
#include "tws/wire.hpp"

namespace tws {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  static Result<std::shared_ptr<Connection>> open(std::string_view address, int client_id,
                                                  const Settings& settings);
  Connection(Socket socket, int client_id, const Settings& settings);
  ~Connection();

  // Ends the connection and every subscription with `reason`; idempotent.
  void close(Error reason);

  int server_version() const { return server_version_; }
  const std::string& connection_time() const { return connection_time_; }
  int client_id() const { return client_id_; }
  bool is_connected() const;

  Result<std::vector<std::string>> managed_accounts();
  int next_order_id();

  Result<Subscription<Position>> positions(Receiver<Position> receive);
  Result<Subscription<AccountSummaryItem>> account_summary(std::string_view group,
                                                           const std::vector<std::string>& tags);
  Result<Subscription<OpenOrdersItem>> all_open_orders(Receiver<OpenOrdersItem> receive);
  Result<Subscription<PnL>> pnl(std::string_view account, std::string_view model_code);
  Result<Subscription<OrderUpdate>> order_updates();
  Result<Subscription<OrderUpdate>> place_order(int order_id, const Contract& contract,
                                                const Order& order);
  Result<Subscription<OrderUpdate>> cancel_order(int order_id, const OrderCancel& cancel);
  Result<OrderPreview> preview_order(int order_id, const Contract& contract, Order order);
  Result<Subscription<ContractDetails>> contract_details(const Contract& contract);
  Result<std::vector<ContractDescription>> matching_symbols(std::string_view pattern);
  Result<void> market_data_type(MarketDataKind kind);
  Result<Subscription<MarketDataItem>> market_data(const Contract& contract,
                                                   Receiver<MarketDataItem> receive);
  Result<Subscription<CompletedOrder>> completed_orders(bool api_only);
  Result<Subscription<ExecutionsItem>> executions(const ExecutionFilter& filter);
  Result<Subscription<PnLSingle>> pnl_single(std::string_view account, std::string_view model_code,
                                             int con_id);

 private:
  // Everything close() does except waiting for the reader, which may be the caller.
  void end_all(Error reason);
  Result<void> handshake();
  Result<void> await_next_valid_id();
  void read_loop();
  void dispatch(std::string_view payload, IncomingMessage& message);
  // Every message but an open order; moves what it passes on out of `message`.
  void route(IncomingMessage& message);
  void route_notice(const Notice& notice);
  // The messages of market data, completed orders and execution listings;
  // false for every other message.
  bool route_market_data(IncomingMessage& message);
  // A notice about a ticker goes to its subscription; false when `notice`
  // is about no ticker.
  bool route_ticker_notice(const Notice& notice);
  // A commission report goes to every executions listing under way.
  void to_execution_listings(const CommissionReport& report);
  void to_order_streams(const OrderUpdate& update);
  // Hands the item on, moving it to its last taker.
  void to_listing_and_streams(OpenOrdersItem& item);
  // True when an order stream or a request about the order would hear of it;
  // the caller holds mutex_.
  bool has_order_listeners_locked(int order_id) const;
  // Hands an update to the subscriptions of order `order_id`; a refusal
  // ends them.
  void to_order(int order_id, const OrderUpdate& update);
  // Ends the listing in `slot` at its end marker and frees the slot.
  template <typename Item>
  void end_listing(std::shared_ptr<detail::Channel<Item>> Connection::*slot);
  // A copy of `slot` taken under the lock.
  template <typename Slot>
  Slot current(const Slot& slot) const;
  std::shared_ptr<detail::ChannelBase> find_request(int req_id) const;
  template <typename Item>
  void to_request(int req_id, Item item);
  void end_request(int req_id, std::optional<Error> error);
  Result<void> send(const FieldWriter& message);
  Error not_connected() const;
  Error not_connected_locked() const;  // caller holds mutex_ and the connection is closed
  // A request whose answers carry its request id; `cancel`, when there is
  // one, is sent on release.
  template <typename Item>
  Result<Subscription<Item>> subscribe_by_id(const std::function<FieldWriter(int)>& request,
                                             FieldWriter (*cancel)(int),
                                             std::optional<std::chrono::milliseconds> idle_limit,
                                             Receiver<Item> receive = {});
  // A request without id, of which one runs at a time in `slot`.
  template <typename Item>
  Result<Subscription<Item>> subscribe_to_slot(
      std::shared_ptr<detail::Channel<Item>> Connection::*slot, const FieldWriter& request,
      std::optional<FieldWriter> cancel, std::string_view what, Receiver<Item> receive);
  int new_request_id();
  // Registers a subscription to the messages about `order_id`, then sends `request`.
  Result<Subscription<OrderUpdate>> subscribe_to_order(
      int order_id, const FieldWriter& request,
      std::optional<std::chrono::milliseconds> idle_limit);

  Socket socket_;
  const int client_id_;
  const Settings settings_;
  int server_version_ = 0;
  std::string connection_time_;
  FrameSplitter splitter_;     // owned by the handshake, then by the reader thread
  OpenOrdersItem open_order_;  // the reader thread's open order being handed on
  std::thread reader_;
  std::mutex join_mutex_;  // close() may run on several threads at once
  std::mutex send_mutex_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Error> closed_;
  std::optional<int> next_order_id_;
  std::optional<std::vector<std::string>> managed_accounts_;
  std::optional<Notice> last_connection_error_;
  int next_request_id_;
  std::unordered_map<int, std::shared_ptr<detail::ChannelBase>> requests_;
  std::shared_ptr<detail::Channel<Position>> positions_;
  std::shared_ptr<detail::Channel<OpenOrdersItem>> open_orders_;
  std::shared_ptr<detail::Channel<CompletedOrder>> completed_orders_;
  std::vector<int> execution_listings_;  // request ids of executions listings under way
  std::vector<std::shared_ptr<detail::Channel<OrderUpdate>>> order_streams_;
  std::unordered_multimap<int, std::shared_ptr<detail::Channel<OrderUpdate>>> order_requests_;
};

}  // namespace tws
