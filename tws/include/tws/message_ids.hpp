/*
 * Gives the wire numbers of the messages in two enums, one per direction, since the same number
 * means different things each way: 4 is an error coming in and an order cancel going out. The
 * values are the protocol's own, so they are spelled out and must not be renumbered.
 */
#pragma once

// Message identifiers, the first field of every message after the handshake.

namespace tws {

// Gateway to client.
enum class InMessage : int {
  TickPrice = 1,
  TickSize = 2,
  OrderStatus = 3,
  Error = 4,
  OpenOrder = 5,
  NextValidId = 9,
  ContractData = 10,
  ExecutionData = 11,
  ManagedAccounts = 15,
  TickGeneric = 45,
  TickString = 46,
  CurrentTime = 49,
  ContractDataEnd = 52,
  OpenOrderEnd = 53,
  ExecutionDataEnd = 55,
  TickSnapshotEnd = 57,
  MarketDataType = 58,
  CommissionReport = 59,
  Position = 61,
  // Its record carries no request id, so an end marker cannot be matched to one of several
  // overlapping requests.
  PositionEnd = 62,
  AccountSummary = 63,
  AccountSummaryEnd = 64,
  SymbolSamples = 79,
  TickReqParams = 81,
  PnL = 94,
  PnLSingle = 95,
  CompletedOrder = 101,
  CompletedOrdersEnd = 102,
};

// Client to gateway.
enum class OutMessage : int {
  RequestMarketData = 1,
  CancelMarketData = 2,
  PlaceOrder = 3,
  CancelOrder = 4,
  RequestExecutions = 7,
  RequestIds = 8,
  RequestContractDetails = 9,
  RequestAllOpenOrders = 16,
  RequestManagedAccounts = 17,
  RequestCurrentTime = 49,
  RequestMarketDataType = 59,
  RequestPositions = 61,
  RequestAccountSummary = 62,
  CancelAccountSummary = 63,
  CancelPositions = 64,
  StartApi = 71,
  RequestMatchingSymbols = 81,
  RequestPnL = 92,
  CancelPnL = 93,
  // Incoming 94 is PnL; the answer to this request arrives as 95.
  RequestPnLSingle = 94,
  CancelPnLSingle = 95,
  RequestCompletedOrders = 99,
};

}  // namespace tws
