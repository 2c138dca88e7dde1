#include "tws/gateway_scenario.hpp"

namespace quorvane::sandbox::tws {
namespace {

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
  ]
})json";

}  // namespace

nlohmann::json default_scenario() {
  return nlohmann::json::parse(kDefaultScenario);
}

}  // namespace quorvane::sandbox::tws
