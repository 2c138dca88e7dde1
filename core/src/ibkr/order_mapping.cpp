/*
 * Translates order words between the domain and TWS, and builds domain orders and previews from
 * TWS records. The word mappings compare exact, case-sensitive text and keep no state; they differ
 * in what an unknown word becomes: no value, a default, or the word passed on. build_order runs
 * the words of a TWS record through the from-TWS mappings, and the ticket code uses the other
 * direction.
 */
#include "ibkr/order_mapping.hpp"

#include <string>

#include "text/case_mapping.hpp"

namespace quorvane::ibkr {

tws::Contract stock_contract(const std::string& symbol) {
  tws::Contract contract;
  contract.symbol = symbol;
  contract.secType = "STK";
  contract.exchange = "SMART";
  contract.currency = "USD";
  return contract;
}

// No value for an unknown type lets set_type_and_prices refuse the ticket, where side and time in
// force fall back to a default.
std::optional<std::string> order_type_to_tws(std::string_view type) {
  if (type == "MARKET") {
    return "MKT";
  }
  if (type == "LIMIT") {
    return "LMT";
  }
  if (type == "STOP") {
    return "STP";
  }
  if (type == "STOP_LIMIT") {
    return "STP LMT";
  }
  if (type == "TRAIL") {
    return "TRAIL";
  }
  return std::nullopt;
}

std::string side_to_tws(std::string_view side) {
  return side == "BUY" ? "BUY" : "SELL";
}

std::string time_in_force_to_tws(std::string_view time_in_force) {
  if (time_in_force == "GTC" || time_in_force == "IOC" || time_in_force == "FOK") {
    return std::string(time_in_force);
  }
  return "DAY";
}

// "TRAIL" is the same word on both sides and leaves through the last return, as does a type
// without a domain word: "MOC" stays "MOC".
std::string order_type_from_tws(std::string_view tws_type) {
  if (tws_type == "MKT") {
    return "MARKET";
  }
  if (tws_type == "LMT") {
    return "LIMIT";
  }
  if (tws_type == "STP") {
    return "STOP";
  }
  if (tws_type == "STP LMT") {
    return "STOP_LIMIT";
  }
  return std::string(tws_type);
}

// A status without a mapping is passed on in upper case, so "PendingCancel" becomes
// "PENDINGCANCEL". find_open_order compares the results "FILLED", "CANCELLED" and "REJECTED"
// literally, so these words must change in both places together.
std::string order_status_from_tws(std::string_view tws_status) {
  if (tws_status == "ApiPending" || tws_status == "PendingSubmit" || tws_status == "PreSubmitted") {
    return "PENDING";
  }
  if (tws_status == "Submitted") {
    return "WORKING";
  }
  if (tws_status == "Filled") {
    return "FILLED";
  }
  if (tws_status == "Cancelled" || tws_status == "ApiCancelled") {
    return "CANCELLED";
  }
  if (tws_status == "Inactive") {
    return "REJECTED";
  }
  return utf8_to_upper(tws_status);
}

// The listing also holds orders placed elsewhere, so "GTD" can arrive here although
// time_in_force_to_tws never produces it.
std::string time_in_force_from_tws(std::string_view tws_tif) {
  if (tws_tif == "GTC" || tws_tif == "IOC" || tws_tif == "GTD" || tws_tif == "FOK") {
    return std::string(tws_tif);
  }
  return "DAY";
}

std::string side_from_tws(std::string_view tws_action) {
  return tws_action == "BUY" ? "BUY" : "SELL";
}

namespace {

std::optional<std::string> present_text(const std::string& text) {
  if (text.empty()) {
    return std::nullopt;
  }
  return text;
}

}  // namespace

OrderPreview preview_from(const tws::OrderPreview& figures) {
  OrderPreview preview;
  preview.init_margin_before = figures.initMarginBefore;
  preview.init_margin_change = figures.initMarginChange;
  preview.init_margin_after = figures.initMarginAfter;
  preview.maint_margin_before = figures.maintMarginBefore;
  preview.maint_margin_change = figures.maintMarginChange;
  preview.maint_margin_after = figures.maintMarginAfter;
  preview.equity_with_loan_before = figures.equityWithLoanBefore;
  preview.equity_with_loan_change = figures.equityWithLoanChange;
  preview.equity_with_loan_after = figures.equityWithLoanAfter;
  preview.commission = figures.commission;
  preview.min_commission = figures.minCommission;
  preview.max_commission = figures.maxCommission;
  preview.commission_currency = present_text(figures.commissionCurrency);
  preview.warning = present_text(figures.warningText);
  return preview;
}

Order build_order(const tws::OpenOrder& open_order, const tws::OrderStatus* status) {
  const tws::Order& order = open_order.order;
  const std::string id = std::to_string(open_order.orderId);
  const std::string tif = time_in_force_from_tws(order.tif);

  Order built;
  built.account = order.account;
  built.orderId = id;
  built.orderChainId = id;
  built.type = order_type_from_tws(order.orderType);
  built.instrument = open_order.contract.symbol;
  // The separate status record wins over the state inside the open-order record whenever there is
  // one.
  built.status = order_status_from_tws(status ? status->status : open_order.orderState.status);
  built.side = side_from_tws(order.action);
  built.tif = tif;
  built.timeInForce = tif;
  built.quantity = order.totalQuantity;
  built.limitPrice = order.lmtPrice;
  // The field that holds the stop depends on the type. A trailing stop's auxPrice is its distance,
  // so with auxPrice 2 and trailStopPrice 98 the stop price is 98; for STP and STP LMT auxPrice is
  // the trigger itself. Other types, such as LMT, get no stop price.
  built.stopPrice = order.orderType == "TRAIL" ? order.trailStopPrice
                    : order.orderType == "STP" || order.orderType == "STP LMT" ? order.auxPrice
                                                                               : std::nullopt;
  if (status != nullptr) {
    built.filledQuantity = status->filled;
    built.remainingQuantity = status->remaining;
    // An average of zero means nothing has filled yet, so averagePrice stays unset instead of
    // showing a price of 0.
    if (status->avgFillPrice > 0) {
      built.averagePrice = status->avgFillPrice;
    }
  }
  return built;
}

}  // namespace quorvane::ibkr
