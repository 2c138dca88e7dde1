/*
 * Supplies the behaviour a broker inherits unless it overrides it. Placing and cancelling run
 * through the pure virtual submit_order and request_cancel, then pass on the reply text or the
 * unchanged error, dropping the order ids and the confirmed flag. The quote, finished-order and
 * fill requests refuse with a Config error and send nothing.
 */
#include "broker/broker.hpp"

#include <utility>

namespace quorvane {

Result<std::string> Broker::place_order(const std::string& symbol, const std::string& side,
                                        const std::string& order_type, double quantity,
                                        std::optional<double> limit_price,
                                        const std::string& time_in_force,
                                        const std::optional<std::string>& position_effect,
                                        const std::optional<std::string>& instrument_id) {
  // Only the eight arguments are copied. The stop price, trail distances and attached exits stay
  // empty, so an order that needs them has to go to submit_order directly.
  OrderTicket ticket;
  ticket.symbol = symbol;
  ticket.side = side;
  ticket.order_type = order_type;
  ticket.quantity = quantity;
  ticket.limit_price = limit_price;
  ticket.time_in_force = time_in_force;
  ticket.position_effect = position_effect;
  ticket.instrument_id = instrument_id;
  auto receipt = submit_order(ticket);
  if (!receipt) {
    return std::move(receipt).error();
  }
  return std::move(receipt->reply);
}

Result<std::string> Broker::cancel_order(const std::string& account_id,
                                         const std::string& order_id) {
  auto receipt = request_cancel(account_id, order_id);
  if (!receipt) {
    return std::move(receipt).error();
  }
  return std::move(receipt->reply);
}

Result<void> Broker::subscribe_quotes(const std::vector<std::string>&) {
  return BrokerError::config("Quotes are not offered for " + broker_name());
}

// Null means no reason is known, not that prices are arriving.
std::optional<std::string> Broker::quote_failure(const std::string&) const {
  return std::nullopt;
}

Result<std::vector<Order>> Broker::fetch_finished_orders(std::int64_t) {
  return BrokerError::config("The day's finished orders are not offered for " + broker_name());
}

Result<std::vector<Fill>> Broker::fetch_fills(std::int64_t) {
  return BrokerError::config("Fills are offered on Interactive Brokers only.");
}

}  // namespace quorvane
