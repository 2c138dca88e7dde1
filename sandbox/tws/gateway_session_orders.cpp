// The order and contract requests of a gateway session: placement with its
// acknowledgements and fills, what-if answers, cancels, contract details and
// symbol searches.

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <set>

#include "text/case_mapping.hpp"
#include "tws/gateway_fields.hpp"
#include "tws/gateway_messages.hpp"
#include "tws/gateway_order_requests.hpp"
#include "tws/gateway_session.hpp"

namespace quorvane::sandbox::tws {
namespace {

constexpr int kDuplicateOrderId = 103;
constexpr int kModifyOfFilledOrder = 104;
constexpr int kCancelNotCancellable = 161;
constexpr int kNoSecurityDefinition = 200;
constexpr int kOrderRejected = 201;
constexpr int kOrderCancelled = 202;
constexpr int kErrorReadingRequest = 320;
constexpr int kCancelOfUnknownOrder = 10147;
constexpr int kCancelOfFinishedOrder = 10148;

}  // namespace

// Searches the scenario's contracts in order and returns the first whose symbol matches exactly.
// The pointer leads into the shared scenario rather than to a copy, and null means the symbol is
// not listed, so callers test it first.
const GatewayListedContract* GatewaySession::listed_contract(const std::string& symbol) const {
  for (const GatewayListedContract& listed : shared_->scenario.contracts) {
    if (listed.contract.symbol == symbol) {
      return &listed;
    }
  }
  return nullptr;
}

// Orders of this session are looked up first. A scenario order is copied into orders_ the first
// time it is asked for, so later changes of status or quantity touch the session's copy and leave
// the shared scenario as it was. A stored what-if order counts as unknown.
GatewayOrder* GatewaySession::known_order(int order_id) {
  if (auto found = orders_.find(order_id); found != orders_.end()) {
    return found->second.what_if ? nullptr : &found->second;
  }
  for (const GatewayOrder& order : shared_->scenario.open_orders) {
    if (order.order_id == order_id) {
      return &(orders_[order_id] = order);
    }
  }
  return nullptr;
}

// Answers a request that could not be parsed. The error carries kNoId because no request id could
// be relied on, and it is sent before the close is requested so that it is among the writes the
// close waits for.
void GatewaySession::refuse_unreadable(const std::string& why) {
  send(error_message(server_version_, kNoId, kErrorReadingRequest,
                     "Error reading request. Unable to parse data. " + why));
  close_after_writes();
}

// Settles a placement through a chain of early returns, so the order of the checks decides the
// answer: unreadable data, a scripted error, what-if, an id already known, a contract that
// rejects, silence, and holding. Only an order that passes them all is acknowledged and worked
// against the market.
void GatewaySession::place_order(const std::string& payload) {
  Result<PlacedOrder> placed = read_place_order(payload, server_version_);
  if (!placed) {
    refuse_unreadable(placed.error().message());
    return;
  }
  const int id = placed->order_id;
  // Comes before anything is stored, so an order answered with a scripted error leaves no trace
  // and its id can still be placed later.
  if (answer_with_scenario_error("place_order", id)) {
    return;
  }
  GatewayOrder order;
  order.order_id = id;
  order.account = placed->account;
  order.contract = placed->contract;
  order.action = placed->action;
  order.quantity = placed->quantity;
  order.order_type = placed->order_type;
  order.limit_price = placed->limit_price;
  order.aux_price = placed->aux_price;
  order.tif = placed->tif;
  order.parent_id = placed->parent_id;
  order.oca_group = placed->oca_group;
  order.oca_type = placed->oca_type;
  order.trail_stop_price = placed->trail_stop_price;
  order.trailing_percent = placed->trailing_percent;
  order.client_id = client_id_.value_or(0);
  order.perm_id = 1900000000 + id;
  // Stands before the lookup of known orders, so a what-if under an id already in use neither
  // modifies that order nor is refused as a duplicate.
  if (placed->what_if) {
    // Evaluated only: one open order with the figures, no status, nothing kept.
    order.what_if = true;
    order.status = "PreSubmitted";
    order.figures = shared_->scenario.what_if;
    send(open_order_message(server_version_, order));
    return;
  }
  // A known id is a change request while its order is working. Otherwise the id is spent: a filled
  // order gets its own error, and an order that ended in another way is reported as a duplicate
  // id.
  if (GatewayOrder* working = known_order(id)) {
    if (is_working(*working)) {
      modify(*working, order);
    } else if (working->status == "Filled") {
      send(
          error_message(server_version_, id, kModifyOfFilledOrder, "Cannot modify a filled order"));
    } else {
      send(error_message(server_version_, id, kDuplicateOrderId, "Duplicate order id"));
    }
    return;
  }
  const GatewayListedContract* listed = listed_contract(order.contract.symbol);
  if (listed != nullptr && !listed->reject_reason.empty()) {
    order.status = "Inactive";
    // The rejected order is kept, so a later placement or cancel with this id finds it instead of
    // treating the id as new.
    orders_[id] = order;
    send(open_order_message(server_version_, order));
    send(order_status_message(order));
    send(error_message(server_version_, id, kOrderRejected,
                       "Order rejected - reason:" + listed->reject_reason));
    return;
  }
  // The order is stored although the client hears nothing, so a later cancel of the same id still
  // finds it.
  if (shared_->scenario.faults.silent_orders) {
    orders_[id] = order;
    return;
  }
  // A held order is stored without any message. work_orders and fill skip it until a transmitted
  // order of the same bracket clears the flag.
  if (!placed->transmit) {
    order.held = true;
    order.status = "PendingSubmit";
    orders_[id] = order;
    return;
  }
  // Transmitting a bracket's last order releases the orders TWS held for it.
  const int bracket = order.parent_id != 0 ? order.parent_id : id;
  // Stored before the release loop, while its own held flag is not set, so the loop passes over it
  // and it is acknowledged once, after the others. For example, parent 10 and child 11 are held;
  // child 12 arrives with parent 10 and transmit set, bracket becomes 10, orders 10 and 11 are
  // released, and 12 follows.
  orders_[id] = order;
  for (auto& [held_id, held] : orders_) {
    if (held.held && (held_id == bracket || held.parent_id == bracket)) {
      held.held = false;
      acknowledge(held);
    }
  }
  acknowledge(orders_[id]);
  // The new order first gets its chance at the current price; only then does the market move along
  // the path.
  work_orders(order.contract.symbol);
  walk_price_path(order.contract.symbol);
}

// Takes over just the quantity, prices and time in force. Contract, side, order type, parent and
// OCA group stay as first placed, and so does the quantity already filled. The order is then tried
// at the current price, since a new limit or stop may be reached at once.
void GatewaySession::modify(GatewayOrder& working, const GatewayOrder& changed) {
  working.quantity = changed.quantity;
  working.limit_price = changed.limit_price;
  working.aux_price = changed.aux_price;
  working.trail_stop_price = changed.trail_stop_price;
  working.trailing_percent = changed.trailing_percent;
  working.tif = changed.tif;
  send(open_order_message(server_version_, working));
  send(order_status_message(working));
  work_orders(working.contract.symbol);
}

// Reports PreSubmitted first, then Submitted unless the parent is still unfilled. A waiting child
// stays at PreSubmitted until fill completes its parent and sends the second status.
void GatewaySession::acknowledge(GatewayOrder& order) {
  order.status = "PreSubmitted";
  send(open_order_message(server_version_, order));
  send(order_status_message(order));
  if (!waits_for_parent(order)) {
    order.status = "Submitted";
    send(order_status_message(order));
  }
}

// An unknown id, an order no longer working and an order whose scenario refuses the cancel each
// get a different error. A refused order keeps its status and goes on working.
void GatewaySession::cancel_order(const std::string& payload) {
  Result<CancelRequest> cancel = read_cancel_order(payload, server_version_);
  if (!cancel) {
    refuse_unreadable(cancel.error().message());
    return;
  }
  const int id = cancel->order_id;
  if (answer_with_scenario_error("cancel_order", id)) {
    return;
  }
  GatewayOrder* order = known_order(id);
  if (order == nullptr) {
    send(error_message(server_version_, id, kCancelOfUnknownOrder,
                       fmt::format("OrderId {} that needs to be cancelled is not found.", id)));
    return;
  }
  if (!is_working(*order)) {
    send(error_message(
        server_version_, id, kCancelOfFinishedOrder,
        fmt::format("OrderId {} that needs to be cancelled cannot be cancelled, state: {}.", id,
                    order->status)));
    return;
  }
  if (!order->cancel_refusal.empty()) {
    send(error_message(server_version_, id, kCancelNotCancellable, order->cancel_refusal));
    return;
  }
  cancel_working(*order);
}

// Cancels the order and then, by recursion, its working descendants. The status is set before the
// children are visited, so an order already handled is no longer in its former state when they are
// looked up.
void GatewaySession::cancel_working(GatewayOrder& order) {
  order.status = "Cancelled";
  send(order_status_message(order));
  send(error_message(server_version_, order.order_id, kOrderCancelled, "Order Canceled - reason:"));
  // Its children, whether placed on this connection or in the scenario.
  std::set<int> children;
  for (const auto& [id, child] : orders_) {
    if (child.parent_id == order.order_id) {
      children.insert(id);
    }
  }
  for (const GatewayOrder& child : shared_->scenario.open_orders) {
    if (child.parent_id == order.order_id) {
      children.insert(child.order_id);
    }
  }
  for (const int id : children) {
    GatewayOrder* child = known_order(id);
    if (child != nullptr && is_working(*child)) {
      cancel_working(*child);
    }
  }
}

void GatewaySession::send_contract_details(const std::vector<std::string>& fields) {
  // The count is checked before any field is read, which keeps the fixed positions used below, up
  // to 12, within the vector.
  const std::size_t expected = server_version_ >= kBondIssuerId ? 19 : 18;
  if (fields.size() != expected) {
    refuse_unreadable(
        fmt::format("reqContractDetails carries {} fields, not the {} of server "
                    "version {}",
                    fields.size(), expected, server_version_));
    return;
  }
  const int request_id = field_int(fields, 2, 0);
  if (answer_with_scenario_error("contract_details", request_id)) {
    return;
  }
  const int con_id = field_int(fields, 3, 0);
  const std::string& symbol = fields[4];
  const std::string& sec_type = fields[5];
  const std::string& currency = fields[12];
  std::vector<const GatewayListedContract*> found;
  // This scripted answer ends the list without details and without an error, unlike a search that
  // finds nothing, which gets an error and no end message.
  if (shared_->scenario.faults.empty_answer == "contract_details") {
    send(contract_data_end_message(request_id));
    return;
  }
  for (const GatewayListedContract& listed : shared_->scenario.contracts) {
    const GatewayContract& c = listed.contract;
    // A con_id of 0 or an empty text leaves that criterion open; those given must all match
    // exactly, including case.
    if ((con_id == 0 || c.con_id == con_id) && (symbol.empty() || c.symbol == symbol) &&
        (sec_type.empty() || c.sec_type == sec_type) &&
        (currency.empty() || c.currency == currency)) {
      found.push_back(&listed);
    }
  }
  if (found.empty()) {
    send(error_message(server_version_, request_id, kNoSecurityDefinition,
                       "No security definition has been found for the request"));
    return;
  }
  for (const GatewayListedContract* listed : found) {
    send(contract_data_message(server_version_, request_id, *listed));
  }
  send(contract_data_end_message(request_id));
}

void GatewaySession::send_matching_symbols(const std::vector<std::string>& fields) {
  if (fields.size() != 3) {
    refuse_unreadable(fmt::format("reqMatchingSymbols carries {} fields, not 3", fields.size()));
    return;
  }
  const int request_id = field_int(fields, 1, 0);
  if (answer_with_scenario_error("matching_symbols", request_id)) {
    return;
  }
  const std::string pattern = ascii_to_lower(fields[2]);
  std::vector<const GatewayListedContract*> found;
  const bool empty = shared_->scenario.faults.empty_answer == "matching_symbols";
  for (const GatewayListedContract& listed : shared_->scenario.contracts) {
    // The text matches at the start of a symbol or anywhere in a description, ignoring ASCII case:
    // "aa" finds AAPL. An empty pattern matches every listed contract. Without matches the answer
    // is still sent, with an empty list.
    if (!empty && (ascii_to_lower(listed.contract.symbol).rfind(pattern, 0) == 0 ||
                   ascii_to_lower(listed.description).find(pattern) != std::string::npos)) {
      found.push_back(&listed);
    }
  }
  send(symbol_samples_message(server_version_, request_id, found));
}

}  // namespace quorvane::sandbox::tws
