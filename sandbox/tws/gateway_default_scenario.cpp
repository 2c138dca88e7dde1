/*
 * Supplies the gateway's built-in scenario as one JSON document embedded in the program, so it
 * needs no file at run time. The text stays a plain constant until default_scenario parses it, and
 * nothing here checks member names or value types, only JSON syntax. The sections describe the
 * same accounts, contracts and orders from several angles and are tied together by account,
 * con_id, order_id, perm_id and symbol. A change to one figure therefore usually has to be
 * repeated in the sections that restate it.
 */
#include "tws/gateway_scenario.hpp"

namespace quorvane::sandbox::tws {
namespace {

// Figures that must move together: the what_if "before" values repeat the InitMarginReq,
// MaintMarginReq and EquityWithLoanValue of DU1234567, and before plus change gives after
// (14500.00 + 431.25 = 14931.25). Order 3 fills in two executions, 6 then 4 shares, so cumulative
// runs 6, 10 and matches its filled 10. The U7654321 sale earns (172.0 - 150) * 5 = 110.0 against
// that account's average cost. The pnl entry repeats the ledger's 310 and 42, and each last_price
// equals the symbol's last in market_data. GME carries no prices, only its access value.
constexpr const char* kDefaultScenario = R"json({
  "server_version": 193,
  "next_valid_id": 1,
  "accounts": ["DU1234567", "U7654321"],
  "positions": [
    {"account": "DU1234567", "con_id": 265598, "symbol": "AAPL", "exchange": "NASDAQ",
     "trading_class": "NMS", "position": 100, "average_cost": 172.5},
    {"account": "DU1234567", "con_id": 272093, "symbol": "MSFT", "exchange": "NASDAQ",
     "trading_class": "NMS", "position": -20, "average_cost": 410.25},
    {"account": "U7654321", "con_id": 265598, "symbol": "AAPL", "exchange": "NASDAQ",
     "trading_class": "NMS", "position": 5, "average_cost": 150}
  ],
  "account_summary": [
    {"account": "DU1234567", "tag": "AccountType", "value": "INDIVIDUAL", "currency": ""},
    {"account": "DU1234567", "tag": "NetLiquidation", "value": "125000.50", "currency": "USD"},
    {"account": "DU1234567", "tag": "TotalCashValue", "value": "98000.25", "currency": "USD"},
    {"account": "DU1234567", "tag": "BuyingPower", "value": "500000.00", "currency": "USD"},
    {"account": "DU1234567", "tag": "EquityWithLoanValue", "value": "124500.00", "currency": "USD"},
    {"account": "DU1234567", "tag": "AvailableFunds", "value": "110000.00", "currency": "USD"},
    {"account": "DU1234567", "tag": "InitMarginReq", "value": "14500.00", "currency": "USD"},
    {"account": "DU1234567", "tag": "MaintMarginReq", "value": "12000.00", "currency": "USD"},
    {"account": "U7654321", "tag": "NetLiquidation", "value": "5000.00", "currency": "USD"}
  ],
  "ledger": [
    {"account": "DU1234567", "tag": "UnrealizedPnL", "value": "310.00", "currency": "USD"},
    {"account": "DU1234567", "tag": "RealizedPnL", "value": "42.00", "currency": "USD"},
    {"account": "DU1234567", "tag": "UnrealizedPnL", "value": "310.00", "currency": "BASE"},
    {"account": "DU1234567", "tag": "RealizedPnL", "value": "42.00", "currency": "BASE"}
  ],
  "open_orders": [
    {"order_id": 7, "account": "DU1234567", "con_id": 265598, "symbol": "AAPL",
     "exchange": "SMART", "trading_class": "NMS", "action": "BUY", "quantity": 10,
     "order_type": "LMT", "limit_price": 165.0, "tif": "DAY", "status": "Submitted",
     "perm_id": 1857253401}
  ],
  "pnl": [
    {"account": "DU1234567", "daily": 125.5, "unrealized": 310.0, "realized": 42.0}
  ],
  "contracts": [
    {"con_id": 265598, "symbol": "AAPL", "primary_exchange": "NASDAQ", "trading_class": "NMS",
     "description": "APPLE INC", "long_name": "APPLE INC",
     "trading_hours": "20250425:0400-20250425:2000;20250426:CLOSED",
     "liquid_hours": "20250425:0930-20250425:1600;20250426:CLOSED",
     "derivative_sec_types": ["OPT", "WAR"], "last_price": 172.5},
    {"con_id": 272093, "symbol": "MSFT", "primary_exchange": "NASDAQ", "trading_class": "NMS",
     "description": "MICROSOFT CORP", "long_name": "MICROSOFT CORP", "last_price": 410.25}
  ],
  "what_if": {
    "init_margin_before": "14500.00", "maint_margin_before": "12000.00",
    "equity_with_loan_before": "124500.00", "init_margin_change": "431.25",
    "maint_margin_change": "345.00", "equity_with_loan_change": "-1.00",
    "init_margin_after": "14931.25", "maint_margin_after": "12345.00",
    "equity_with_loan_after": "124499.00", "commission": 1.0, "min_commission": 1.0,
    "max_commission": 1.72, "commission_currency": "USD"
  },
  "market_data": [
    {"symbol": "AAPL", "bid": 172.45, "ask": 172.55, "last": 172.5, "bid_size": 300,
     "ask_size": 200, "last_size": 100, "volume": 1234567, "close": 171.9,
     "last_time": 1745594581},
    {"symbol": "MSFT", "access": "delayed", "bid": 410.2, "ask": 410.3, "last": 410.25,
     "bid_size": 5, "ask_size": 7, "last_size": 1, "volume": 83000, "close": 408.5,
     "last_time": 1745594500},
    {"symbol": "GME", "access": "none"}
  ],
  "completed_orders": [
    {"order_id": 3, "account": "DU1234567", "con_id": 265598, "symbol": "AAPL",
     "exchange": "SMART", "trading_class": "NMS", "action": "BUY", "quantity": 10,
     "order_type": "LMT", "limit_price": 171.5, "status": "Filled", "filled": 10,
     "average_fill_price": 171.5, "perm_id": 1857253390, "completed_time": "09:45:12",
     "completed_status": "Filled Size: 10"},
    {"order_id": 4, "account": "DU1234567", "con_id": 272093, "symbol": "MSFT",
     "exchange": "SMART", "action": "SELL", "quantity": 5, "order_type": "LMT",
     "limit_price": 415, "status": "Cancelled", "perm_id": 1857253391,
     "completed_time": "09:31:40", "completed_status": "Cancelled by Trader"}
  ],
  "executions": [
    {"exec_id": "0000e1a7.6808a1b2.01.01", "order_id": 3, "perm_id": 1857253390,
     "account": "DU1234567", "con_id": 265598, "symbol": "AAPL", "exchange": "NASDAQ",
     "trading_class": "NMS", "side": "BOT", "shares": 6, "price": 171.5, "cumulative": 6,
     "time": "09:45:10", "commission": 1.0},
    {"exec_id": "0000e1a7.6808a1b2.01.02", "order_id": 3, "perm_id": 1857253390,
     "account": "DU1234567", "con_id": 265598, "symbol": "AAPL", "exchange": "NASDAQ",
     "trading_class": "NMS", "side": "BOT", "shares": 4, "price": 171.5, "cumulative": 10,
     "time": "09:45:12", "commission": 0.35},
    {"exec_id": "0000e1a7.6808a1c0.01.01", "order_id": 5, "perm_id": 1857253395,
     "account": "U7654321", "con_id": 265598, "symbol": "AAPL", "exchange": "NASDAQ",
     "trading_class": "NMS", "side": "SLD", "shares": 5, "price": 172.0, "time": "10:02:00",
     "commission": 1.0, "realized_pnl": 110.0}
  ]
})json";

}  // namespace

// Each call parses the text anew and returns an independent document, so a caller may alter its
// copy without changing what the next caller gets. The cost is a full parse per call.
nlohmann::json default_scenario() {
  // parse throws nlohmann::json::parse_error on malformed text, and nothing catches it here, so a
  // slip in the literal, such as a trailing comma or a comment, compiles and shows only when this
  // runs. Whole numbers like 150 or 415 are stored as integers, while 172.5 is stored as floating
  // point.
  return nlohmann::json::parse(kDefaultScenario);
}

}  // namespace quorvane::sandbox::tws
