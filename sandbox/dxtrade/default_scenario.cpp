/*
 * Supplies a ready-made scenario as JSON: a login, three accounts with their metrics, positions
 * and orders, the instruments and their quotes. The document is compiled in as text and turned
 * into a value on request. Its parts refer to each other by plain values that nothing here checks:
 * current_account repeats an account's id, a position names its instrument by numeric id, and
 * order legs and quotes name theirs by symbol. An edit to one part therefore has to be carried
 * through to the others by hand.
 */
#include "dxtrade/scenario.hpp"

namespace quorvane::sandbox::dxtrade {

namespace {

// Two paper accounts and one live account; the first paper account is
// current after login and has its STOCK route, the second has none so the
// client's route setting can be watched.
constexpr const char* kDefaultScenario = R"json(
{
  "credentials": [{"username": "demo", "password": "demo"}],
  "current_account": "DXP-1001",
  "accounts": [
    {
      "id": "DXP-1001",
      "accountCode": "DXP-1001",
      "paperMoney": true,
      "cashType": "MARGIN",
      "tradeAssetTypes": ["STOCK", "OPTION"],
      "currency": "USD",
      "routes": {"STOCK": "SMART", "OPTION": "SMART"},
      "metrics": {
        "availableFunds": 84210.55, "openPl": 1234.5, "equity": 101234.5,
        "initialMargin": 17024.0, "maintenanceMargin": 12768.0, "netLiquidation": 101234.5,
        "cashWithoutLoan": 65000.0, "stockBuyingPower": 168421.1, "settledFunds": 64000.0,
        "dayClosedPl": 210.25, "dayNetPl": 455.75, "dayOpenPl": 245.5
      },
      "positions": [
        {
          "uid": "pos-1", "accountId": "DXP-1001",
          "positionKey": {"instrumentId": 3001, "positionCode": "AAPL-L1"},
          "quantity": 100, "cost": 18950.0, "costBasis": 189.5, "openCost": 18950.0,
          "marginRate": 0.25, "time": 1765548000000, "modifiedTime": 1765548000000,
          "userLogin": "demo", "symbol": "AAPL"
        },
        {
          "uid": "pos-2", "accountId": "DXP-1001",
          "positionKey": {"instrumentId": 3002, "positionCode": "MSFT-S1"},
          "quantity": -20, "cost": -8420.0, "costBasis": 421.0, "openCost": -8420.0,
          "marginRate": 0.3, "time": 1765551600000, "modifiedTime": 1765551600000,
          "userLogin": "demo"
        }
      ],
      "orders": [
        {
          "account": "DXP-1001", "orderId": 501001, "orderCode": "O-501001", "version": 1,
          "clientOrderId": "gwt-uid-4242-demo", "actionCode": "NEW", "legCount": 1,
          "type": "LIMIT", "status": "WORKING", "finalStatus": false,
          "timeInForce": "GTC", "orderChainId": 501001,
          "instruments": {"TSLA": {"id": 3003}},
          "legs": [
            {"instrument": "TSLA", "positionEffect": "OPENING", "price": 240.5, "legRatio": 1,
             "quantity": 10, "filledQuantity": 0, "remainingQuantity": 10}
          ],
          "quantity": 10, "limitPrice": 240.5, "filledQuantity": 0, "remainingQuantity": 10,
          "createdTime": 1765553400000, "modifiedTime": 1765553400000
        },
        {
          "account": "DXP-1001", "orderId": "501002", "version": 2, "legCount": 1,
          "type": "STOP", "status": "WORKING", "finalStatus": false,
          "timeInForce": "DAY", "orderChainId": "501002",
          "legs": [
            {"instrument": "AAPL", "positionEffect": "CLOSING", "price": 180.0, "legRatio": 1,
             "quantity": -50, "filledQuantity": 0, "remainingQuantity": 50}
          ],
          "quantity": -50, "remainingQuantity": 50,
          "createdTime": 1765555200000, "modifiedTime": 1765555260000
        }
      ]
    },
    {
      "id": "DXP-1002",
      "accountCode": "DXP-1002",
      "paperMoney": true,
      "cashType": "CASH",
      "tradeAssetTypes": ["STOCK"],
      "currency": "USD",
      "metrics": {
        "availableFunds": 25000.0, "openPl": 0.0, "equity": 25000.0,
        "initialMargin": 0.0, "maintenanceMargin": 0.0, "netLiquidation": 25000.0,
        "cashWithoutLoan": 25000.0, "stockBuyingPower": 25000.0, "settledFunds": 25000.0,
        "dayClosedPl": 0.0, "dayNetPl": 0.0, "dayOpenPl": 0.0
      }
    },
    {
      "id": "DXL-2001",
      "accountCode": "DXL-2001",
      "paperMoney": false,
      "cashType": "MARGIN",
      "tradeAssetTypes": ["STOCK"],
      "currency": "USD",
      "routes": {"STOCK": "SMART"},
      "metrics": {
        "availableFunds": 5120.0, "openPl": -12.5, "equity": 5107.5,
        "initialMargin": 0.0, "maintenanceMargin": 0.0, "netLiquidation": 5107.5,
        "cashWithoutLoan": 5120.0, "stockBuyingPower": 10240.0, "settledFunds": 5120.0,
        "dayClosedPl": 0.0, "dayNetPl": -12.5, "dayOpenPl": -12.5
      }
    }
  ],
  "instruments": [
    {"id": 3001, "symbol": "AAPL", "description": "Apple Inc.", "type": "STOCK",
     "subtype": "COMMON", "currency": "USD", "currencyPrecision": 2, "precision": 2,
     "pipsSize": 0.01, "quantityIncrement": 1, "quantityPrecision": 0, "priceIncrement": 0.01,
     "lotSize": 1, "multiplier": 1, "open": true, "tradingHours": "09:30-16:00",
     "additionalFields": {"exchange": "NASDAQ"}},
    {"id": 3002, "symbol": "MSFT", "description": "Microsoft Corporation", "type": "STOCK",
     "subtype": "COMMON", "currency": "USD", "currencyPrecision": 2, "precision": 2,
     "pipsSize": 0.01, "quantityIncrement": 1, "quantityPrecision": 0, "priceIncrement": 0.01,
     "lotSize": 1, "multiplier": 1, "open": true, "tradingHours": "09:30-16:00",
     "additionalFields": {"exchange": "NASDAQ"}},
    {"id": 3003, "symbol": "TSLA", "description": "Tesla, Inc.", "type": "STOCK",
     "subtype": "COMMON", "currency": "USD", "currencyPrecision": 2, "precision": 2,
     "pipsSize": 0.01, "quantityIncrement": 1, "quantityPrecision": 0, "priceIncrement": 0.01,
     "lotSize": 1, "multiplier": 1, "open": true, "tradingHours": "09:30-16:00",
     "additionalFields": {"exchange": "NASDAQ"}}
  ],
  "quotes": [
    {"symbol": "AAPL", "bid": 201.62, "ask": 201.66, "markPrice": 201.64, "date": 1765560000000},
    {"symbol": "MSFT", "bid": 414.9, "ask": 415.02, "markPrice": 414.96, "date": 1765560000000},
    {"symbol": "TSLA", "bid": 238.1, "ask": 238.24, "markPrice": 238.17, "date": 1765560000000}
  ]
}
)json";

}  // namespace

// The figures in the text agree with each other, and edits should keep that. A position's cost is
// quantity times costBasis, so a short one is negative: 100 * 189.5 = 18950 and -20 * 421 = -8420.
// In each account dayNetPl is dayClosedPl plus dayOpenPl, as in 210.25 + 245.5 = 455.75. The
// entries also differ in shape: one order has numeric ids and the other string ids, one position
// lacks its symbol, and the second account lacks routes, positions and orders. Making them uniform
// would take those variants out of the default data.
nlohmann::json default_scenario() {
  // Parsing happens on each call, so every caller owns a separate value and can change it without
  // affecting the next one. parse throws on malformed JSON, which means a slip in the text shows
  // up when this runs and not when it is compiled. Numbers written with a decimal point become
  // floating-point values and the others integers, so 25000.0 and 25000 are stored as different
  // JSON number types.
  return nlohmann::json::parse(kDefaultScenario);
}

}  // namespace quorvane::sandbox::dxtrade
