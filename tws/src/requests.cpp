#include "requests.hpp"

#include "tws/message_ids.hpp"

namespace tws::request {
namespace {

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

FieldWriter pnl(int req_id, std::string_view account, std::string_view model_code) {
  return std::move(message(OutMessage::RequestPnL).add(req_id).add(account).add(model_code));
}

FieldWriter cancel_pnl(int req_id) {
  return std::move(message(OutMessage::CancelPnL).add(req_id));
}

}  // namespace tws::request
