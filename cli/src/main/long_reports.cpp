/*
 * Builds the wide order and position tables: each record becomes a row of text cells, with "-" for
 * an absent value, and text_table lays the rows out under the headers. Order figures come from the
 * order itself, and some fall back to its first leg. working_orders is a separate filter for
 * callers; the printers show whatever list they are given.
 */
#include "main/long_reports.hpp"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "dxtrade/push/epoch_time_text.hpp"
#include "orders/order_status.hpp"
#include "output/text_columns.hpp"

namespace quorvane {

namespace {

std::string text_cell(const OptionalText& text) {
  return text ? std::string(*text) : "-";
}

std::string number_cell(std::optional<double> value, int decimals) {
  return value ? fixed(value, decimals) : "-";
}

// Null both for an absent leg list and for an empty one, so callers need a single check.
const OrderLeg* first_leg(const Order& order) {
  return order.legs && !order.legs->empty() ? &order.legs->front() : nullptr;
}

}  // namespace

std::vector<Order> working_orders(const std::vector<Order>& orders) {
  std::vector<Order> working;
  for (const Order& order : orders) {
    if (!is_final_order(order)) {
      working.push_back(order);
    }
  }
  return working;
}

void print_orders_long(const std::vector<Order>& orders, std::ostream& out) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(orders.size());
  for (const Order& order : orders) {
    const OrderLeg* leg = first_leg(order);
    const std::optional<double> quantity = order_quantity(order);
    // Presence decides, not the value: an order whose own filled quantity is 0 shows 0.0 and its
    // leg is not consulted.
    const std::optional<double> filled = order.filledQuantity ? order.filledQuantity
                                         : leg                ? leg->filledQuantity
                                                              : std::nullopt;
    // A leg has one price, and the order's type tells which column it belongs to: 172.5 on the leg
    // of a LIMIT order goes under Limit, on that of a STOP order under Stop, and for another type
    // under neither.
    const std::optional<double> limit = order.limitPrice               ? order.limitPrice
                                        : leg && order.type == "LIMIT" ? leg->price
                                                                       : std::nullopt;
    const std::optional<double> stop = order.stopPrice               ? order.stopPrice
                                       : leg && order.type == "STOP" ? leg->price
                                                                     : std::nullopt;
    const std::optional<std::string> symbol = order_symbol(order);
    // Cells must keep the order of the header list below. Quantities lose their sign here, -5
    // showing as 5.0, since Side has its own column.
    rows.push_back(
        {text_cell(order.orderId), text_cell(order.orderChainId), symbol.value_or("-"),
         text_cell(order.side), text_cell(order.type),
         quantity ? fixed(std::fabs(*quantity), 1) : "-",
         filled ? fixed(std::fabs(*filled), 1) : "-", number_cell(limit, 2), number_cell(stop, 2),
         text_cell(order.timeInForce ? order.timeInForce : order.tif), text_cell(order.status),
         order.createdTime ? format_epoch_ms(*order.createdTime) : "-"});
  }
  out << text_table({"Order ID", "Chain ID", "Symbol", "Side", "Type", "Qty", "Filled", "Limit",
                     "Stop", "TIF", "Status", "Created"},
                    rows);
}

void print_positions_long(const std::vector<Position>& positions, std::ostream& out) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(positions.size());
  for (const Position& position : positions) {
    // The key and the code inside it can each be absent; either case gives "-". Unlike in the
    // orders table, the quantity keeps its sign.
    rows.push_back(
        {text_cell(position.positionKey ? position.positionKey->positionCode : OptionalText()),
         text_cell(position.symbol), number_cell(position.quantity, 1),
         number_cell(position.cost, 2), number_cell(position.costBasis, 2)});
  }
  out << text_table({"Code", "Symbol", "Qty", "Cost", "Cost Basis"}, rows);
}

}  // namespace quorvane
