/*
 * Carries out the broker interface for Interactive Brokers on one shared TWS client. A request
 * takes its own handle on that client, makes its call with no lock held and turns a failure into a
 * BrokerError. Placing an order runs in two stages: the ticket becomes numbered orders tied to a
 * client, which are then recorded and sent in turn. A modification builds its own single order and
 * joins at the second stage. What TWS later says about an order arrives through the order-stream
 * thread, which shares the record of sent orders with this class. Disconnecting raises the
 * shutdown flag, cancels the quotes and gives up the client, after which new requests fail with a
 * config error.
 */
#include "ibkr/ibkr_broker.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <string_view>

#include "ibkr/account_fetch.hpp"
#include "ibkr/contract_mapping.hpp"
#include "ibkr/day_history.hpp"
#include "ibkr/open_orders_fetch.hpp"
#include "ibkr/order_mapping.hpp"
#include "ibkr/order_notices.hpp"
#include "ibkr/ticket_orders.hpp"
#include "text/decimal_integer.hpp"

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

// Hands out a copy of the shared pointer, so the lock is held just for the copy and the caller's
// connection outlives a disconnect that runs meanwhile. Take the handle once per request and keep
// it until the request ends.
Result<std::shared_ptr<tws::Client>> IbkrBroker::client() const {
  std::lock_guard lock(client_mutex_);
  if (!client_) {
    return BrokerError::config("IBKR client disconnected");
  }
  return client_;
}

// Returns a copy made under the shared lock: readers do not block one another, and a later switch
// of account cannot change a string already handed out.
std::string IbkrBroker::active_account() const {
  std::shared_lock lock(account_mutex_);
  return active_account_;
}

// Runs the same conversion as a real submission and throws the orders away, so a ticket refused
// here is refused there for the same reason. The account is left empty because nothing is sent,
// and no client or order id is used up.
Result<void> IbkrBroker::check_ticket(const OrderTicket& ticket) const {
  auto orders = orders_for_ticket(ticket, std::string());
  if (!orders) {
    return std::move(orders).error();
  }
  return {};
}

// The steps are ordered so that a bad ticket or a lost connection returns before any order id is
// taken.
Result<IbkrBroker::PreparedOrders> IbkrBroker::prepare_orders(const OrderTicket& ticket,
                                                              bool with_exits) const {
  auto orders = orders_for_ticket(ticket, active_account());
  if (!orders) {
    return std::move(orders).error();
  }
  if (!with_exits) {
    // The entry stands first in the list, so cutting it to one element drops the exits. The id
    // loop below then does not run and a single id is taken.
    orders->resize(1);
  }
  auto client = this->client();
  if (!client) {
    return std::move(client).error();
  }
  PreparedOrders prepared;
  prepared.client = std::move(*client);
  // Ids taken one by one stay consecutive only while nothing else takes
  // one in between; the numbering takes them from the first on.
  const int first_id = prepared.client->next_order_id();
  // The first id is already taken, so the loop starts at 1: an entry with two exits makes two more
  // calls here, three ids in all.
  for (std::size_t i = 1; i < orders->size(); ++i) {
    prepared.client->next_order_id();
  }
  number_orders(*orders, first_id);
  for (tws::Order& order : *orders) {
    tws::OpenOrder& open_order = prepared.orders.emplace_back();
    open_order.orderId = order.orderId;
    open_order.contract = stock_contract(ticket.symbol);
    open_order.order = std::move(order);
  }
  return prepared;
}

// Serves both new and modified orders. If the second of three orders fails, the third is not
// tried, while the first has gone out and stays recorded.
Result<void> IbkrBroker::send_orders(const PreparedOrders& prepared) {
  for (const tws::OpenOrder& placed : prepared.orders) {
    // Kept before sending: TWS may refuse the order before place_order returns.
    sent_orders_.record_placed(placed);
    // What TWS then says about the order reaches the state through the order
    // stream; this answer only tells that it was sent.
    auto sent = prepared.client->place_order(placed.orderId, placed.contract, placed.order);
    if (!sent) {
      // The order did not go out, so its record is withdrawn; otherwise the order stream could
      // look it up as one this connection had placed.
      sent_orders_.forget_placed(placed.orderId);
      return BrokerError::config("Failed to place order: " + sent.error().text());
    }
  }
  return {};
}

// Success means the orders were handed to TWS, not that they were accepted; a later refusal is
// found through order_refusal. The receipt names the entry's id and lists the exits' ids in the
// order they were sent.
Result<OrderReceipt> IbkrBroker::submit_order(const OrderTicket& ticket) {
  auto prepared = prepare_orders(ticket, true);
  if (!prepared) {
    return std::move(prepared).error();
  }
  if (Result<void> sent = send_orders(*prepared); !sent) {
    return std::move(sent).error();
  }
  const int entry_id = prepared->orders.front().orderId;
  OrderReceipt receipt{
      fmt::format("Order {} submitted", entry_id), std::to_string(entry_id), std::nullopt, {}};
  for (std::size_t i = 1; i < prepared->orders.size(); ++i) {
    receipt.exit_order_ids.push_back(std::to_string(prepared->orders[i].orderId));
  }
  return receipt;
}

// The entry alone is evaluated: TWS evaluates one order at a time.
Result<OrderPreview> IbkrBroker::preview_order(const OrderTicket& ticket) {
  auto prepared = prepare_orders(ticket, false);
  if (!prepared) {
    return std::move(prepared).error();
  }
  // Preparing without exits leaves exactly one order, so the front is the entry. It still uses up
  // a fresh order id, though nothing is recorded as placed.
  tws::OpenOrder& evaluated = prepared->orders.front();
  auto figures = prepared->client->preview_order(evaluated.orderId, evaluated.contract,
                                                 std::move(evaluated.order));
  if (!figures) {
    return BrokerError::config("Failed to preview order: " + figures.error().text());
  }
  return preview_from(*figures);
}

Result<OrderReceipt> IbkrBroker::modify_order(const std::string& order_id,
                                              const OrderChange& change) {
  const std::optional<int> id = parse_decimal_integer<int>(order_id);
  if (!id) {
    return BrokerError::config("Invalid order ID: " + order_id);
  }
  // Refused before the open orders are searched, so an empty change costs no request.
  if (!change.any()) {
    return BrokerError::config("Nothing to change: give a quantity, a limit or a stop price");
  }
  auto client = this->client();
  if (!client) {
    return std::move(client).error();
  }
  // The order as TWS holds it, every field kept: a bracket's exit keeps its
  // parent and OCA group.
  auto working = find_open_order(**client, *id);
  if (!working) {
    return std::move(working).error();
  }
  auto changed = changed_order(std::move(working->order), change);
  if (!changed) {
    return std::move(changed).error();
  }
  // Copies the client handle, so the lookup and the sending use the same connection even if
  // disconnect runs in between.
  PreparedOrders prepared{*client, {}};
  tws::OpenOrder& placed = prepared.orders.emplace_back(std::move(*working));
  // The order inside was moved out to build the changed one, so it has to be put back before
  // sending.
  placed.order = std::move(*changed);
  // TWS treats an order placed under an existing id as a change to that order, so the id must be
  // the one asked for and not a fresh one.
  placed.order.orderId = *id;
  // TWS holds back an order whose transmit flag is false; setting it makes the change take effect
  // at once.
  placed.order.transmit = true;
  if (Result<void> sent = send_orders(prepared); !sent) {
    return std::move(sent).error();
  }
  return OrderReceipt{fmt::format("Order {} modified", *id), std::to_string(*id), std::nullopt, {}};
}

// Reads what the order-stream thread recorded from TWS's notices. An id that is not a decimal
// integer gives null, not an error.
std::optional<std::string> IbkrBroker::order_refusal(const std::string& order_id) const {
  const std::optional<int> id = parse_decimal_integer<int>(order_id);
  if (!id) {
    return std::nullopt;
  }
  return sent_orders_.refusal(*id);
}

std::optional<std::string> IbkrBroker::trading_account() const {
  return active_account();
}

// TWS confirms a cancel with the order's Cancelled status or notice 202; a
// gateway that falls silent leaves the answer unconfirmed.
Result<CancelReceipt> IbkrBroker::request_cancel(const std::string&, const std::string& order_id) {
  const std::optional<int> id = parse_decimal_integer<int>(order_id);
  if (!id) {
    return BrokerError::config("Invalid order ID: " + order_id);
  }
  auto client = this->client();
  if (!client) {
    return std::move(client).error();
  }
  auto answers = (*client)->cancel_order(*id);
  if (!answers) {
    return BrokerError::config("Failed to cancel order: " + answers.error().text());
  }
  bool confirmed = false;
  // Blocks on each answer until a confirmation, a refusal or the end of the answers. Other
  // statuses and mere warnings keep it waiting.
  while (!confirmed) {
    auto update = answers->take();
    if (!update) {
      break;
    }
    if (const auto* status = std::get_if<tws::OrderStatus>(&*update)) {
      confirmed = status->status == "Cancelled" || status->status == "ApiCancelled";
    } else if (const auto* notice = std::get_if<tws::Notice>(&*update)) {
      confirmed = notice->code == kOrderCancelledNotice;
      // TWS refuses the cancel of an order it does not know or that is
      // already done; that is no cancellation.
      if (!confirmed && !tws::is_order_warning(notice->code)) {
        return BrokerError::config("Failed to cancel order: " + notice->message);
      }
    }
  }
  // An unconfirmed cancel carries null rather than false, since silence does not show that the
  // order is still working.
  return CancelReceipt{fmt::format("Order {} cancelled", *id),
                       confirmed ? std::optional(true) : std::nullopt};
}

// Refuses every call and points to another operation; nothing is sent to TWS.
Result<std::string> IbkrBroker::close_position(const std::string&, const std::string& symbol) {
  return BrokerError::config(fmt::format("Use close_symbol_position for {} instead", symbol));
}

Result<std::vector<SymbolMatch>> IbkrBroker::search_symbols(const std::string& query) {
  auto client = this->client();
  if (!client) {
    return std::move(client).error();
  }
  auto found = (*client)->matching_symbols(query);
  if (!found) {
    return BrokerError::config("Symbol search failed: " + found.error().text());
  }
  std::vector<SymbolMatch> matches;
  matches.reserve(found->size());
  for (const tws::ContractDescription& description : *found) {
    matches.push_back(symbol_match_from(description));
  }
  return matches;
}

Result<Instrument> IbkrBroker::instrument_details(const std::string& symbol) {
  auto client = this->client();
  if (!client) {
    return std::move(client).error();
  }
  auto answer = (*client)->contract_details(stock_contract(symbol));
  if (!answer) {
    return BrokerError::config("Contract details failed: " + answer.error().text());
  }
  // Several contracts may match a symbol; the first one TWS lists is taken.
  std::optional<tws::ContractDetails> first = answer->take();
  // Later records are not used, but the answer is read to its end so that
  // a refusal after them still counts.
  while (answer->take()) {
  }
  // Checked before the empty case, so a refused request reports TWS's own reason instead of
  // claiming that no contract exists.
  if (std::optional<tws::Error> error = answer->error()) {
    return BrokerError::config("Contract details failed: " + error->text());
  }
  if (!first) {
    return BrokerError::config("No contract found for " + symbol);
  }
  return instrument_from(*first);
}

// Takes effect at the next read of the account: the position poll and the order events ask for it
// each time, while orders already prepared keep the account they were built with.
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
  auto positions = fetch_account_positions(**client, active_account());
  if (!positions) {
    // The cause of the failed fetch is not passed on. An error is returned instead of an empty
    // list, which would read as an account without positions.
    return BrokerError::io("positions were not received from the broker");
  }
  return std::move(*positions);
}

// Unlike the positions, the open orders are requested without naming the active account.
Result<std::vector<Order>> IbkrBroker::fetch_open_orders() {
  auto client = this->client();
  if (!client) {
    return std::move(client).error();
  }
  auto orders = fetch_all_open_orders(**client);
  if (!orders) {
    return BrokerError::io("orders were not received from the broker");
  }
  return std::move(*orders);
}

std::string IbkrBroker::broker_name() const {
  return "ibkr";
}

// Reports success without sending anything; finished orders are obtained through
// fetch_finished_orders.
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

Result<void> IbkrBroker::subscribe_quotes(const std::vector<std::string>& symbols) {
  auto client = this->client();
  if (!client) {
    return std::move(client).error();
  }
  return quotes_.subscribe(**client, symbols);
}

std::optional<std::string> IbkrBroker::quote_failure(const std::string& symbol) const {
  return quotes_.failure(symbol);
}

Result<std::vector<Order>> IbkrBroker::fetch_finished_orders(std::int64_t from_ms) {
  auto client = this->client();
  if (!client) {
    return std::move(client).error();
  }
  return fetch_completed_orders(**client, active_account(), from_ms);
}

Result<std::vector<Fill>> IbkrBroker::fetch_fills(std::int64_t from_ms) {
  auto client = this->client();
  if (!client) {
    return std::move(client).error();
  }
  return fetch_account_fills(**client, active_account(), from_ms);
}

void IbkrBroker::disconnect() {
  fmt::print(stderr, "[ibkr] disconnect: setting shutdown flag\n");
  // Set first, so the polling and order-stream threads see it at their next check and end by
  // themselves.
  shutdown_->store(true);
  // Cancelled while the connection is still there.
  quotes_.cancel_all();
  std::shared_ptr<tws::Client> dropped;
  {
    std::lock_guard lock(client_mutex_);
    // Swapped out under the lock but released after it, so closing the connection, if this was the
    // last handle, does not happen while other threads wait for the mutex. A second disconnect
    // swaps null for null and takes the else branch below.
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
