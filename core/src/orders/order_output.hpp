#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "broker/broker.hpp"
#include "broker/order_ticket.hpp"
#include "orders/order_acknowledgement.hpp"
#include "state/broker_state.hpp"

namespace quorvane {

// The texts and JSON documents of the order commands.

// 10 as "10", 2.5 as "2.5": plain decimals, never an exponent.
std::string quantity_text(double quantity);
// At least two decimals: 412.5 as "412.50", 0.1234 as "0.1234"; no exponent.
std::string price_text(double price);
// A money figure with thousands separators ("1,500.00"), or "unknown".
std::string amount_text(std::optional<double> amount);
// The account a command's requests are sent for, as the broker sends them,
// and whether it trades real money.
struct TradingAccount {
  std::string id;  // "?" when the broker has none
  bool live = true;
};
// The broker's trading account; live unless the state lists it with the
// paper flag set.
TradingAccount trading_account(const BrokerState& state, const Broker& broker);
// "account DXP-1001 (Paper)".
std::string account_text(const TradingAccount& account);

// "Buy 10 AAPL at market, DAY, account DXP-1001 (Paper)".
std::string order_summary(const OrderTicket& ticket, const TradingAccount& account);
// "BUY 10 AAPL LIMIT 187.50" for an order of the snapshot, without the parts
// it does not carry.
std::string order_description(const Order& order);

// The result of a sent order, one line: "Order 12345 FILLED 10 @ 187.42",
// "Order 12345 WORKING, filled 3 of 10 @ 172.50" when partly filled, or the
// line of a sent order without acknowledgement.
std::string acknowledgement_line(const Acknowledgement& acknowledgement,
                                 const OrderReceipt& receipt, std::chrono::milliseconds wait);
// The result of a sent order whose wait an interrupt ended before any word
// came: "Interrupted (SIGINT): order 700001 was sent; outcome unknown — check
// `orders`."
std::string interrupted_order_line(const Acknowledgement& acknowledgement,
                                   const OrderReceipt& receipt, const char* signal_name);
nlohmann::json acknowledgement_json(const Acknowledgement& acknowledgement,
                                    const OrderReceipt& receipt);

// A preview as lines: DXtrade's reply (pretty when it is JSON), IBKR's
// what-if figures with "unknown" for what TWS left out.
std::string preview_text(const OrderPreview& preview);
nlohmann::json preview_json(const OrderPreview& preview);

// Order parameters as the journal keeps them.
nlohmann::json ticket_json(const OrderTicket& ticket);

}  // namespace quorvane
