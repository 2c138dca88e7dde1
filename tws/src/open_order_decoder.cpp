/*
 * Decodes an open-order message into an OpenOrder by walking its fields once from front to back.
 * read() calls one private method per stretch of the message, and these share the reader's
 * position, the server version and the output record. Fields have no names on the wire, so the
 * calls, and the reads inside them, must keep their order. Some fields decide whether later ones
 * are present, as do a few server versions. Sections with counts or a layout shared with completed
 * orders are left to the helpers of order_sections.
 */
#include "open_order_decoder.hpp"

#include <string>

#include "contract_fields.hpp"
#include "order_sections.hpp"
#include "tws/server_versions.hpp"

namespace tws {
namespace {

// Reads the open-order layout in wire order. Every section that older
// protocols gated is always present from kMinServerVersion on.
class OpenOrderReader {
 public:
  // Keeps references to the reader and the record, so both must outlive this object.
  OpenOrderReader(FieldReader& reader, int server_version, OpenOrder& out)
      : r_(reader), version_(server_version), out_(out) {}

  // There is no early exit: after a failed read the remaining steps still run, and the counted
  // loops in the shared sections stop by checking the reader.
  void read() {
    out_.orderId = r_.read_int();
    // The id comes once on the wire but is stored twice, so the nested order can be used without
    // its OpenOrder.
    order().orderId = out_.orderId;
    out_.contract = read_contract_fields(r_);
    read_order_basics();
    read_fa_and_dates();
    read_pricing_params();
    read_volatility();
    read_trailing_and_legs();
    read_scale_and_hedge();
    read_algo_and_what_if();
    read_conditions_and_adjustments();
    read_recent_fields();
  }

 private:
  Order& order() { return out_.order; }

  void read_order_basics() {
    Order& o = order();
    o.action = r_.read_string();
    o.totalQuantity = r_.read_decimal();
    // Needed again much later: read_peg_bench_and_conditions looks at it to tell whether the
    // benchmark fields are present.
    o.orderType = r_.read_string();
    o.lmtPrice = r_.read_double_max();
    o.auxPrice = r_.read_double_max();
    o.tif = r_.read_string();
    o.ocaGroup = r_.read_string();
    o.account = r_.read_string();
    o.openClose = r_.read_string();
    o.origin = r_.read_int();
    o.orderRef = r_.read_string();
    o.clientId = r_.read_int();
    o.permId = r_.read_long();
    o.outsideRth = r_.read_bool();
    // Only 1 means hidden; another non-zero number gives false, unlike continuousUpdate below,
    // which takes any non-zero number as true.
    o.hidden = r_.read_int() == 1;
    o.discretionaryAmt = r_.read_double();
    o.goodAfterTime = r_.read_string();
  }

  void read_fa_and_dates() {
    Order& o = order();
    // The field still takes up a place in the message, so it must be stepped over or faGroup would
    // receive its value.
    r_.skip(1);  // sharesAllocation, no longer used
    o.faGroup = r_.read_string();
    o.faMethod = r_.read_string();
    o.faPercentage = r_.read_string();
    // Servers from this version on leave the field out. Reading it anyway would put the model code
    // into faProfile and shift everything after it.
    if (version_ < version::kFaProfileDesupport) {
      o.faProfile = r_.read_string();
    }
    o.modelCode = r_.read_string();
    o.goodTillDate = r_.read_string();
    o.rule80A = r_.read_string();
    o.percentOffset = r_.read_double_max();
    o.settlingFirm = r_.read_string();
    o.shortSaleSlot = r_.read_int();
    o.designatedLocation = r_.read_string();
    o.exemptCode = r_.read_int();
    o.auctionStrategy = r_.read_int();
  }

  void read_pricing_params() {
    Order& o = order();
    o.startingPrice = r_.read_double_max();
    o.stockRefPrice = r_.read_double_max();
    o.delta = r_.read_double_max();
    o.stockRangeLower = r_.read_double_max();
    o.stockRangeUpper = r_.read_double_max();
    o.displaySize = r_.read_int_max();
    o.blockOrder = r_.read_bool();
    o.sweepToFill = r_.read_bool();
    o.allOrNone = r_.read_bool();
    o.minQty = r_.read_int_max();
    o.ocaType = r_.read_int();
    o.eTradeOnly = r_.read_bool();
    o.firmQuoteOnly = r_.read_bool();
    o.nbboPriceCap = r_.read_double_max();
    o.parentId = r_.read_int();
    o.triggerMethod = r_.read_int();
  }

  void read_volatility() {
    Order& o = order();
    o.volatility = r_.read_double_max();
    o.volatilityType = r_.read_int_max();
    o.deltaNeutralOrderType = r_.read_string();
    o.deltaNeutralAuxPrice = r_.read_double_max();
    // The eight fields below are on the wire only when an order type was named. With an empty type
    // the next field is already continuousUpdate.
    if (!o.deltaNeutralOrderType.empty()) {
      o.deltaNeutralConId = r_.read_int();
      o.deltaNeutralSettlingFirm = r_.read_string();
      o.deltaNeutralClearingAccount = r_.read_string();
      o.deltaNeutralClearingIntent = r_.read_string();
      o.deltaNeutralOpenClose = r_.read_string();
      o.deltaNeutralShortSale = r_.read_bool();
      o.deltaNeutralShortSaleSlot = r_.read_int();
      o.deltaNeutralDesignatedLocation = r_.read_string();
    }
    o.continuousUpdate = r_.read_int() != 0;
    o.referencePriceType = r_.read_int_max();
  }

  void read_trailing_and_legs() {
    Order& o = order();
    Contract& c = out_.contract;
    o.trailStopPrice = r_.read_double_max();
    o.trailingPercent = r_.read_double_max();
    o.basisPoints = r_.read_double_max();
    o.basisPointsType = r_.read_int_max();
    // Fills two records: the legs and their description go to the contract, the leg prices to the
    // order.
    read_combo_legs(r_, c, o);
    read_tag_values(r_, o.smartComboRoutingParams);
  }

  void read_scale_and_hedge() {
    Order& o = order();
    read_scale_params(r_, o);
    o.hedgeType = r_.read_string();
    // A hedge parameter follows only a non-empty hedge type; otherwise the next field is
    // optOutSmartRouting.
    if (!o.hedgeType.empty()) {
      o.hedgeParam = r_.read_string();
    }
    o.optOutSmartRouting = r_.read_bool();
    o.clearingAccount = r_.read_string();
    o.clearingIntent = r_.read_string();
    o.notHeld = r_.read_bool();
    read_delta_neutral_contract(r_, out_.contract);
  }

  void read_algo_and_what_if() {
    Order& o = order();
    OrderState& s = out_.orderState;
    o.algoStrategy = r_.read_string();
    // Without a strategy not even a parameter count is sent, so calling read_tag_values here would
    // take the solicited flag for a count.
    if (!o.algoStrategy.empty()) {
      read_tag_values(r_, o.algoParams);
    }
    o.solicited = r_.read_bool();
    o.whatIf = r_.read_bool();
    s.status = r_.read_string();
    // The nine margin and equity figures stay text here. preview_of later turns them into numbers
    // and gives no value for text that is empty, not wholly a number or equal to the unset marker.
    s.initMarginBefore = r_.read_figure_text();
    s.maintMarginBefore = r_.read_figure_text();
    s.equityWithLoanBefore = r_.read_figure_text();
    s.initMarginChange = r_.read_figure_text();
    s.maintMarginChange = r_.read_figure_text();
    s.equityWithLoanChange = r_.read_figure_text();
    s.initMarginAfter = r_.read_figure_text();
    s.maintMarginAfter = r_.read_figure_text();
    s.equityWithLoanAfter = r_.read_figure_text();
    s.commission = r_.read_double_max();
    s.minCommission = r_.read_double_max();
    s.maxCommission = r_.read_double_max();
    s.commissionCurrency = r_.read_string();
    s.warningText = r_.read_string();
    // The order's own fields resume here, after the block that belongs to the order state.
    o.randomizeSize = r_.read_bool();
    o.randomizePrice = r_.read_bool();
  }

  void read_conditions_and_adjustments() {
    Order& o = order();
    read_peg_bench_and_conditions(r_, o);
    o.adjustedOrderType = r_.read_string();
    o.triggerPrice = r_.read_double_max();
    // trailStopPrice was already filled in read_trailing_and_legs. This later field overwrites it,
    // so the value from the adjustment block is the one that remains.
    o.trailStopPrice = r_.read_double_max();
    o.lmtPriceOffset = r_.read_double_max();
    o.adjustedStopPrice = r_.read_double_max();
    o.adjustedStopLimitPrice = r_.read_double_max();
    o.adjustedTrailingAmount = r_.read_double_max();
    o.adjustableTrailingUnit = r_.read_int();
  }

  void read_recent_fields() {
    Order& o = order();
    o.softDollarTier.name = r_.read_string();
    o.softDollarTier.value = r_.read_string();
    o.softDollarTier.displayName = r_.read_string();
    o.cashQty = r_.read_double_max();
    o.dontUseAutoPriceForHedge = r_.read_bool();
    o.isOmsContainer = r_.read_bool();
    o.discretionaryUpToLimitPrice = r_.read_bool();
    o.usePriceMgmtAlgo = r_.read_bool();
    o.duration = r_.read_int_max();
    o.postToAts = r_.read_int_max();
    o.autoCancelParent = r_.read_bool();
    o.minTradeQty = r_.read_int_max();
    o.minCompeteSize = r_.read_int_max();
    o.competeAgainstBestOffset = r_.read_double_max();
    o.midOffsetAtWhole = r_.read_double_max();
    o.midOffsetAtHalf = r_.read_double_max();
    // From here on each group is present only from its own server version. The checks stand in
    // wire order, and for an older server the skipped fields keep their defaults.
    if (version_ >= version::kCustomerAccount) {
      o.customerAccount = r_.read_string();
    }
    if (version_ >= version::kProfessionalCustomer) {
      o.professionalCustomer = r_.read_bool();
    }
    if (version_ >= version::kBondAccruedInterest) {
      o.bondAccruedInterest = r_.read_string();
    }
    if (version_ >= version::kIncludeOvernight) {
      o.includeOvernight = r_.read_bool();
    }
    // One version brought both fields, so they are read together or not at all.
    if (version_ >= version::kCmeTaggingFieldsInOpenOrder) {
      o.extOperator = r_.read_string();
      o.manualOrderIndicator = r_.read_int_max();
    }
  }

  FieldReader& r_;
  int version_;
  OpenOrder& out_;
};

}  // namespace

// `order` must start as a default record because the lists are appended to, not cleared, and
// fields the message leaves out are not reset.
void read_open_order(FieldReader& reader, int server_version, OpenOrder& order) {
  OpenOrderReader(reader, server_version, order).read();
}

}  // namespace tws
