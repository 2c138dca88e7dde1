/*
 * Builds the payload of each request as a FieldWriter. Each function starts from message(), which
 * writes the numeric message id, and then appends fields; since fields carry no names, the order
 * of the add calls is the message layout. The result has no length header, which append_frame in
 * wire.cpp puts in front of a payload. Nothing here keeps state or touches the connection.
 */
#include "requests.hpp"

#include "tws/message_ids.hpp"
#include "tws/server_versions.hpp"

namespace tws::request {
namespace {

// The id goes out as decimal text like other integers, so it is the first NUL-terminated field of
// the payload.
FieldWriter message(OutMessage id) {
  FieldWriter w;
  w.add(static_cast<int>(id));
  return w;
}

}  // namespace

FieldWriter start_api(int client_id) {
  FieldWriter w = message(OutMessage::StartApi);
  w.add(2).add(client_id).add_empty();  // version 2, no optional capabilities
  return w;
}

FieldWriter managed_accounts() {
  // add returns a reference to the temporary writer, so the move carries its payload into the
  // returned object before the temporary is destroyed. The other one-line builders do the same.
  return std::move(message(OutMessage::RequestManagedAccounts).add(1));
}

FieldWriter all_open_orders() {
  return std::move(message(OutMessage::RequestAllOpenOrders).add(1));
}

FieldWriter positions() {
  return std::move(message(OutMessage::RequestPositions).add(1));
}

FieldWriter cancel_positions() {
  return std::move(message(OutMessage::CancelPositions).add(1));
}

FieldWriter account_summary(int req_id, std::string_view group,
                            const std::vector<std::string>& tags) {
  // Tags travel as one field, so {"A", "B"} becomes "A,B" and an empty list becomes an empty
  // field.
  std::string joined;
  for (const std::string& tag : tags) {
    if (!joined.empty()) {
      joined.push_back(',');
    }
    joined.append(tag);
  }
  FieldWriter w = message(OutMessage::RequestAccountSummary);
  w.add(1).add(req_id).add(group).add(joined);
  return w;
}

FieldWriter cancel_account_summary(int req_id) {
  return std::move(message(OutMessage::CancelAccountSummary).add(1).add(req_id));
}

// No message version here: the request id directly follows the message id.
FieldWriter pnl(int req_id, std::string_view account, std::string_view model_code) {
  return std::move(message(OutMessage::RequestPnL).add(req_id).add(account).add(model_code));
}

FieldWriter cancel_pnl(int req_id) {
  return std::move(message(OutMessage::CancelPnL).add(req_id));
}

FieldWriter cancel_order(int server_version, int order_id, const OrderCancel& cancel) {
  FieldWriter w = message(OutMessage::CancelOrder);
  // From kCmeTaggingFields on, the order id directly follows the message id, so an extra version
  // field would shift what comes after it.
  if (server_version < version::kCmeTaggingFields) {
    w.add(1);  // message version
  }
  w.add(order_id).add(cancel.manualOrderCancelTime);
  // The range is half-open: a server at kUndoRfqFields no longer gets these three placeholders.
  if (server_version >= version::kRfqFields && server_version < version::kUndoRfqFields) {
    w.add_empty().add_empty().add(kUnsetInt);  // RFQ fields, unused
  }
  if (server_version >= version::kCmeTaggingFields) {
    // A missing indicator is sent as the number kUnsetInt, not as the empty field that
    // add(std::optional<int>) would write.
    w.add(cancel.extOperator).add(cancel.manualOrderIndicator.value_or(kUnsetInt));
  }
  return w;
}

FieldWriter contract_details(int req_id, const Contract& contract) {
  FieldWriter w = message(OutMessage::RequestContractDetails);
  // This layout is the same for every server version, and unset contract fields still have to take
  // their place to keep later ones aligned.
  w.add(8)  // message version
      .add(req_id)
      .add(contract.conId)
      .add(contract.symbol)
      .add(contract.secType)
      .add(contract.lastTradeDateOrContractMonth)
      .add(contract.strike)
      .add(contract.right)
      .add(contract.multiplier)
      .add(contract.exchange)
      .add(contract.primaryExch)
      .add(contract.currency)
      .add(contract.localSymbol)
      .add(contract.tradingClass)
      .add(contract.includeExpired)
      .add(contract.secIdType)
      .add(contract.secId)
      .add(contract.issuerId);
  return w;
}

FieldWriter matching_symbols(int req_id, std::string_view pattern) {
  return std::move(message(OutMessage::RequestMatchingSymbols).add(req_id).add(pattern));
}

}  // namespace tws::request
