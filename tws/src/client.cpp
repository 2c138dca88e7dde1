/*
 * Passes each call of a Client on to the Connection it holds, which owns the socket, the reader
 * thread and the session's state. connect() hands out a Client only after the handshake has
 * succeeded, so its methods can use connection_ without a check. Moving a Client takes connection_
 * with it; the moved-from object may then only be destroyed or assigned to, because its other
 * methods would dereference a null pointer.
 */
#include "tws/client.hpp"

#include "connection.hpp"

namespace tws {

Result<Client> Client::connect(std::string_view address, int client_id, const Settings& settings) {
  Result<std::shared_ptr<Connection>> connection = Connection::open(address, client_id, settings);
  if (!connection) {
    return std::move(connection).error();
  }
  return Client(std::move(*connection));
}

Client::Client(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}
Client::Client(Client&&) noexcept = default;
// Assigning over a live client does not run ~Client(). The old connection is closed by its own
// destructor instead, once the last shared_ptr to it goes.
Client& Client::operator=(Client&&) noexcept = default;

// Closes explicitly instead of just dropping the pointer, because a subscription being released on
// another thread may hold the connection for a moment longer. close() joins the reader thread, so
// a client must not be destroyed on that thread, for instance inside a receiver. The check covers
// a moved-from client.
Client::~Client() {
  if (connection_) {
    connection_->close(Error{ErrorKind::Disconnected, "the client was released"});
  }
}

int Client::server_version() const {
  return connection_->server_version();
}
const std::string& Client::connection_time() const {
  return connection_->connection_time();
}
int Client::client_id() const {
  return connection_->client_id();
}
bool Client::is_connected() const {
  return connection_->is_connected();
}

Result<std::vector<std::string>> Client::managed_accounts() {
  return connection_->managed_accounts();
}
// Each call uses up an id: two calls in a row yield, say, 7 and 8.
int Client::next_order_id() {
  return connection_->next_order_id();
}

Result<Subscription<Position>> Client::positions(Receiver<Position> receive) {
  return connection_->positions(std::move(receive));
}

Result<Subscription<AccountSummaryItem>> Client::account_summary(
    std::string_view group, const std::vector<std::string>& tags) {
  return connection_->account_summary(group, tags);
}

Result<Subscription<OpenOrdersItem>> Client::all_open_orders(Receiver<OpenOrdersItem> receive) {
  return connection_->all_open_orders(std::move(receive));
}

Result<Subscription<PnL>> Client::pnl(std::string_view account, std::string_view model_code) {
  return connection_->pnl(account, model_code);
}

Result<Subscription<OrderUpdate>> Client::order_updates() {
  return connection_->order_updates();
}

Result<Subscription<OrderUpdate>> Client::place_order(int order_id, const Contract& contract,
                                                      const Order& order) {
  return connection_->place_order(order_id, contract, order);
}

Result<Subscription<OrderUpdate>> Client::cancel_order(int order_id, const OrderCancel& cancel) {
  return connection_->cancel_order(order_id, cancel);
}

Result<OrderPreview> Client::preview_order(int order_id, const Contract& contract, Order order) {
  return connection_->preview_order(order_id, contract, std::move(order));
}

Result<Subscription<ContractDetails>> Client::contract_details(const Contract& contract) {
  return connection_->contract_details(contract);
}

Result<std::vector<ContractDescription>> Client::matching_symbols(std::string_view pattern) {
  return connection_->matching_symbols(pattern);
}

Result<void> Client::market_data_type(MarketDataKind kind) {
  return connection_->market_data_type(kind);
}

Result<Subscription<MarketDataItem>> Client::market_data(const Contract& contract,
                                                         Receiver<MarketDataItem> receive) {
  return connection_->market_data(contract, std::move(receive));
}

Result<Subscription<CompletedOrder>> Client::completed_orders(bool api_only) {
  return connection_->completed_orders(api_only);
}

Result<Subscription<ExecutionsItem>> Client::executions(const ExecutionFilter& filter) {
  return connection_->executions(filter);
}

// Connection takes the model code ahead of the contract id, so the last two arguments change
// places here.
Result<Subscription<PnLSingle>> Client::pnl_single(std::string_view account, int con_id,
                                                   std::string_view model_code) {
  return connection_->pnl_single(account, model_code, con_id);
}

}  // namespace tws
