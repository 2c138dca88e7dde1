#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "broker/order_ticket.hpp"
#include "broker/result.hpp"
#include "models/records.hpp"

namespace quorvane {

// One broker account behind a polymorphic interface. Implementations may be
// used from several threads at once and guard their own mutable parts.
class Broker {
 public:
  virtual ~Broker() = default;

  // submit_order's reply alone, so that both ways of placing share one path.
  virtual Result<std::string> place_order(const std::string& symbol, const std::string& side,
                                          const std::string& order_type, double quantity,
                                          std::optional<double> limit_price,
                                          const std::string& time_in_force,
                                          const std::optional<std::string>& position_effect,
                                          const std::optional<std::string>& instrument_id);
  // request_cancel's reply alone.
  virtual Result<std::string> cancel_order(const std::string& account_id,
                                           const std::string& order_id);
  virtual Result<std::string> close_position(const std::string& position_code,
                                             const std::string& symbol) = 0;
  virtual Result<std::vector<SymbolMatch>> search_symbols(const std::string& query) = 0;
  virtual Result<Instrument> instrument_details(const std::string& symbol) = 0;
  virtual Result<void> switch_account(const std::string& account_id) = 0;
  virtual Result<void> subscribe_instruments(const std::vector<std::string>& symbols) = 0;
  virtual Result<std::vector<Position>> fetch_positions() = 0;
  virtual Result<std::vector<Order>> fetch_open_orders() = 0;
  virtual std::string broker_name() const = 0;
  virtual Result<void> request_order_history(std::int64_t from_ms, std::int64_t to_ms) = 0;
  virtual Result<void> request_short_locate(const std::string& symbol, std::int64_t quantity) = 0;
  virtual Result<void> accept_short_locate(const std::string& short_locate_order_id) = 0;
  virtual Result<void> decline_short_locate(const std::string& locate_id) = 0;
  virtual void disconnect() = 0;

  // place_order with the ids the order will carry in the event stream.
  virtual Result<OrderReceipt> submit_order(const OrderTicket& ticket) = 0;
  // cancel_order with whether the broker confirmed the cancel.
  virtual Result<CancelReceipt> request_cancel(const std::string& account_id,
                                               const std::string& order_id) = 0;
  // What the order would do, sending no order.
  virtual Result<OrderPreview> preview_order(const OrderTicket& ticket) = 0;
  // Whether the broker takes the ticket as it stands (its type, its prices,
  // attached exits), checked without a connection and sending nothing; the
  // refusal is a Config error saying what is not offered or missing.
  virtual Result<void> check_ticket(const OrderTicket& ticket) const = 0;
  // Changes a working order in place: the same order placed again under its
  // id with `change` applied. A broker that has no such request refuses with
  // a Config error and sends nothing.
  virtual Result<OrderReceipt> modify_order(const std::string& order_id,
                                            const OrderChange& change) = 0;
  // Why the broker refused or rejected the order, when it said so.
  virtual std::optional<std::string> order_refusal(const std::string& order_id) const = 0;
  // The account that orders, cancels, closes and locates are sent for: at
  // connect the state's current account, the one the live-account guard
  // judged. Summaries, journal lines and JSON results name this one.
  virtual std::optional<std::string> trading_account() const = 0;

  // Starts the price stream of each symbol not already streaming; the prices
  // arrive as PriceUpdate events on the connection's event stream, which
  // must have been started. Fails only when nothing could be asked.
  virtual Result<void> subscribe_quotes(const std::vector<std::string>& symbols);
  // Why the broker has no prices for a subscribed symbol, when it said so
  // (a symbol it does not know, or one without any data for the account).
  virtual std::optional<std::string> quote_failure(const std::string& symbol) const;

  // The orders of the day that are no longer working (filled, cancelled,
  // rejected) from `from_ms` on, in the order they finished. Brokers that
  // push their history answer request_order_history instead.
  virtual Result<std::vector<Order>> fetch_finished_orders(std::int64_t from_ms);
  // The account's executions from `from_ms` on, in time order.
  virtual Result<std::vector<Fill>> fetch_fills(std::int64_t from_ms);
};

}  // namespace quorvane
