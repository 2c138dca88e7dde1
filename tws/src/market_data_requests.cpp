/*
 * Builds outgoing requests as sequences of fields. Each function starts from message(), which
 * writes the message id, then appends its arguments in the order the wire format expects and
 * returns the finished writer by value. Nothing is sent or remembered here, so the caller picks
 * the ids and uses the same one to cancel.
 */
#include "market_data_requests.hpp"

#include "tws/message_ids.hpp"

namespace tws::request {
namespace {

// A version is written right after the message id. Completed orders and both single-position P&L
// requests have no constant here because they carry no version field.
constexpr int kMarketDataTypeVersion = 1;
constexpr int kMarketDataVersion = 11;
constexpr int kCancelMarketDataVersion = 1;
constexpr int kExecutionsVersion = 3;

FieldWriter message(OutMessage id) {
  FieldWriter w;
  w.add(static_cast<int>(id));
  return w;
}

// Zero is "not known" for a contract id and a stock's strike alike.
FieldWriter& add_if_set(FieldWriter& w, double value) {
  return value == 0 ? w.add_empty() : w.add(value);
}

}  // namespace

FieldWriter market_data_type(MarketDataKind kind) {
  // The chain of add calls yields a reference to the temporary writer; std::move lets the result
  // be moved out of it instead of copied.
  return std::move(message(OutMessage::RequestMarketDataType)
                       .add(kMarketDataTypeVersion)
                       .add(static_cast<int>(kind)));
}

FieldWriter market_data(int ticker_id, const Contract& contract) {
  FieldWriter w = message(OutMessage::RequestMarketData);
  w.add(kMarketDataVersion).add(ticker_id);
  // Has its own branch because add_if_set would convert the id to double.
  if (contract.conId == 0) {
    w.add_empty();
  } else {
    w.add(contract.conId);
  }
  w.add(contract.symbol).add(contract.secType).add(contract.lastTradeDateOrContractMonth);
  add_if_set(w, contract.strike);
  w.add(contract.right)
      .add(contract.multiplier)
      .add(contract.exchange)
      .add(contract.primaryExch)
      .add(contract.currency)
      .add(contract.localSymbol)
      .add(contract.tradingClass);
  // Only a combo carries a leg count, even when it is 0; other security types write nothing here.
  // Two legs give the count and then eight fields.
  if (contract.secType == "BAG") {
    w.add(static_cast<int>(contract.comboLegs.size()));
    for (const ComboLeg& leg : contract.comboLegs) {
      w.add(leg.conId).add(leg.ratio).add(leg.action).add(leg.exchange);
    }
  }
  w.add(false)       // no delta-neutral contract
      .add_empty()   // generic tick list
      .add(false)    // streaming, not a snapshot
      .add(false)    // not a regulatory snapshot
      .add_empty();  // market-data options
  return w;
}

FieldWriter cancel_market_data(int ticker_id) {
  return std::move(
      message(OutMessage::CancelMarketData).add(kCancelMarketDataVersion).add(ticker_id));
}

FieldWriter completed_orders(bool api_only) {
  return std::move(message(OutMessage::RequestCompletedOrders).add(api_only));
}

// The filter's fields are written as they stand, without the zero-to-empty step that market_data
// applies to strikes.
FieldWriter executions(int req_id, const ExecutionFilter& filter) {
  FieldWriter w = message(OutMessage::RequestExecutions);
  w.add(kExecutionsVersion)
      .add(req_id)
      .add(filter.clientId)
      .add(filter.acctCode)
      .add(filter.time)
      .add(filter.symbol)
      .add(filter.secType)
      .add(filter.exchange)
      .add(filter.side);
  return w;
}

FieldWriter pnl_single(int req_id, std::string_view account, std::string_view model_code,
                       int con_id) {
  return std::move(
      message(OutMessage::RequestPnLSingle).add(req_id).add(account).add(model_code).add(con_id));
}

FieldWriter cancel_pnl_single(int req_id) {
  return std::move(message(OutMessage::CancelPnLSingle).add(req_id));
}

}  // namespace tws::request
