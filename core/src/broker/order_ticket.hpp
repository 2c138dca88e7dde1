#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvane {

// Exit orders placed with an entry so that one cancels the other: a limit
// order at the take-profit price and a stop order at the stop-loss price,
// both for the other side of the entry.
struct AttachedExits {
  std::optional<double> take_profit;
  std::optional<double> stop_loss;

  bool any() const { return take_profit || stop_loss; }
};

// An order as the caller asks for it: the arguments of Broker::place_order,
// and what the stop, stop-limit, trailing-stop and bracket orders add.
// `order_type` is "MARKET", "LIMIT", "STOP", "STOP_LIMIT" or "TRAIL".
struct OrderTicket {
  std::string symbol;
  std::string side;
  std::string order_type;
  double quantity = 0;
  std::optional<double> limit_price;
  std::string time_in_force;
  std::optional<std::string> position_effect;
  std::optional<std::string> instrument_id;
  // STOP and STOP_LIMIT: the trigger price. TRAIL: the first stop price,
  // when the caller fixes it.
  std::optional<double> stop_price;
  // TRAIL: the distance of the stop from the market, in price or percent;
  // one of the two.
  std::optional<double> trail_amount;
  std::optional<double> trail_percent;
  AttachedExits exits;
};

// What a change of a working order asks for; absent members stay as they are.
struct OrderChange {
  std::optional<double> quantity;
  std::optional<double> limit_price;
  std::optional<double> stop_price;

  bool any() const { return quantity || limit_price || stop_price; }
};

// What a broker answered when it took an order. The ids are those by which
// the order shows up in the event stream, when the broker told them.
struct OrderReceipt {
  std::string reply;                      // the broker's answer as text
  std::optional<std::string> order_id;    // Order::orderId
  std::optional<std::string> request_id;  // Order::clientOrderId
  // The take-profit and stop-loss orders placed with the entry, in that
  // order, when the broker gives them ids of their own.
  std::vector<std::string> exit_order_ids;
};

// What a broker answered to a cancel request.
struct CancelReceipt {
  std::string reply;  // the broker's answer as text
  // Whether the broker confirmed the cancel in its answer; absent when the
  // answer does not say, and the event stream is where the order shows it.
  std::optional<bool> confirmed;
};

// What a broker says an order would do, without placing it. Absent values
// are unknown, never zero.
struct OrderPreview {
  // DXtrade: the pre-check reply as the platform wrote it.
  std::optional<std::string> reply;
  // Interactive Brokers: the what-if figures.
  std::optional<double> init_margin_before;
  std::optional<double> init_margin_change;
  std::optional<double> init_margin_after;
  std::optional<double> maint_margin_before;
  std::optional<double> maint_margin_change;
  std::optional<double> maint_margin_after;
  std::optional<double> equity_with_loan_before;
  std::optional<double> equity_with_loan_change;
  std::optional<double> equity_with_loan_after;
  std::optional<double> commission;
  std::optional<double> min_commission;
  std::optional<double> max_commission;
  std::optional<std::string> commission_currency;
  std::optional<std::string> warning;
};

}  // namespace quorvane
