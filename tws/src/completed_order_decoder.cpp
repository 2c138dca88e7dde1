/*
 * Decodes a completed-order message by walking its fields once, in wire order, into a
 * CompletedOrder. The fields carry no tags, so position alone gives them meaning: one read too
 * many or too few shifts every value behind it. Some fields depend on the server version, others
 * on a value read just before them. Nothing here stops at a failure; the reader records the first
 * one, yields zero or absent values from bad fields, and the caller checks it at the end.
 */
#include "completed_order_decoder.hpp"

#include "contract_fields.hpp"
#include "order_sections.hpp"
#include "tws/server_versions.hpp"

namespace tws {
namespace {

// The completed-order layout in wire order. It is the open-order layout
// without order id, client id, what-if block and the fields that only
// working orders carry, with the order's end of life behind it.
class CompletedOrderReader {
 public:
  // Keeps references to the reader and the record, so both must outlive this object; o_ is a
  // shortcut to the order inside out_.
  CompletedOrderReader(FieldReader& reader, int server_version, CompletedOrder& out)
      : r_(reader), version_(server_version), out_(out), o_(out.order) {}

  // The order of these calls is the message layout. They share the reader's position, so none can
  // be moved or left out.
  void read() {
    out_.contract = read_contract_fields(r_);
    read_order_basics();
    read_pricing_params();
    read_volatility();
    read_legs_scale_and_algo();
    read_end_of_life();
  }

 private:
  void read_order_basics() {
    o_.action = r_.read_string();
    o_.totalQuantity = r_.read_decimal();
    o_.orderType = r_.read_string();
    // Prices that may be unset use read_double_max(), which turns empty text or the sentinel into
    // an absent value. Fields read with read_double() or read_int() cannot tell an empty field
    // from 0.
    o_.lmtPrice = r_.read_double_max();
    o_.auxPrice = r_.read_double_max();
    o_.tif = r_.read_string();
    o_.ocaGroup = r_.read_string();
    o_.account = r_.read_string();
    o_.openClose = r_.read_string();
    o_.origin = r_.read_int();
    o_.orderRef = r_.read_string();
    o_.permId = r_.read_long();
    o_.outsideRth = r_.read_bool();
    // Exactly 1 means hidden; another number, such as 2, reads as false. continuousUpdate below
    // differs and takes every non-zero number as true.
    o_.hidden = r_.read_int() == 1;
    o_.discretionaryAmt = r_.read_double();
    o_.goodAfterTime = r_.read_string();
    o_.faGroup = r_.read_string();
    o_.faMethod = r_.read_string();
    o_.faPercentage = r_.read_string();
    // TWS writes faProfile here below 177, as IB's own client reads it
    // (@stoqey/ib 1.6.10 never reads it in this message).
    if (version_ < version::kFaProfileDesupport) {
      // At server version 176 this field lies between faPercentage and modelCode; from 177 on,
      // modelCode follows directly.
      o_.faProfile = r_.read_string();
    }
    o_.modelCode = r_.read_string();
    o_.goodTillDate = r_.read_string();
    o_.rule80A = r_.read_string();
    o_.percentOffset = r_.read_double_max();
    o_.settlingFirm = r_.read_string();
    o_.shortSaleSlot = r_.read_int();
    o_.designatedLocation = r_.read_string();
    o_.exemptCode = r_.read_int();
  }

  void read_pricing_params() {
    o_.startingPrice = r_.read_double_max();
    o_.stockRefPrice = r_.read_double_max();
    o_.delta = r_.read_double_max();
    o_.stockRangeLower = r_.read_double_max();
    o_.stockRangeUpper = r_.read_double_max();
    o_.displaySize = r_.read_int_max();
    o_.sweepToFill = r_.read_bool();
    o_.allOrNone = r_.read_bool();
    o_.minQty = r_.read_int_max();
    o_.ocaType = r_.read_int();
    o_.triggerMethod = r_.read_int();
  }

  // As in an open order, without the settling firm, clearing fields and
  // open-close of the delta-neutral order.
  void read_volatility() {
    o_.volatility = r_.read_double_max();
    o_.volatilityType = r_.read_int_max();
    o_.deltaNeutralOrderType = r_.read_string();
    o_.deltaNeutralAuxPrice = r_.read_double_max();
    // These four fields are on the wire just when the type before them is not empty. Reading them
    // regardless would swallow continuousUpdate and the three fields after it.
    if (!o_.deltaNeutralOrderType.empty()) {
      o_.deltaNeutralConId = r_.read_int();
      o_.deltaNeutralShortSale = r_.read_bool();
      o_.deltaNeutralShortSaleSlot = r_.read_int();
      o_.deltaNeutralDesignatedLocation = r_.read_string();
    }
    o_.continuousUpdate = r_.read_int() != 0;
    o_.referencePriceType = r_.read_int_max();
    o_.trailStopPrice = r_.read_double_max();
    o_.trailingPercent = r_.read_double_max();
  }

  void read_legs_scale_and_algo() {
    read_combo_legs(r_, out_.contract, o_);
    read_tag_values(r_, o_.smartComboRoutingParams);
    read_scale_params(r_, o_);
    o_.hedgeType = r_.read_string();
    // The parameter follows only a non-empty hedge type; with an empty one the next field is
    // already clearingAccount.
    if (!o_.hedgeType.empty()) {
      o_.hedgeParam = r_.read_string();
    }
    o_.clearingAccount = r_.read_string();
    o_.clearingIntent = r_.read_string();
    o_.notHeld = r_.read_bool();
    read_delta_neutral_contract(r_, out_.contract);
    o_.algoStrategy = r_.read_string();
    // An empty strategy is followed directly by solicited, with no parameter list and not even a
    // count for one.
    if (!o_.algoStrategy.empty()) {
      read_tag_values(r_, o_.algoParams);
    }
    o_.solicited = r_.read_bool();
    out_.orderState.status = r_.read_string();
    o_.randomizeSize = r_.read_bool();
    o_.randomizePrice = r_.read_bool();
  }

  void read_end_of_life() {
    read_peg_bench_and_conditions(r_, o_);
    // The layout carries the trail stop price a second time. This value replaces the one
    // read_volatility() stored, even when this one is absent.
    o_.trailStopPrice = r_.read_double_max();
    o_.lmtPriceOffset = r_.read_double_max();
    o_.cashQty = r_.read_double_max();
    o_.dontUseAutoPriceForHedge = r_.read_bool();
    o_.isOmsContainer = r_.read_bool();
    out_.autoCancelDate = r_.read_string();
    out_.filledQuantity = r_.read_decimal();
    out_.refFuturesConId = r_.read_int();
    o_.autoCancelParent = r_.read_bool();
    out_.shareholder = r_.read_string();
    out_.imbalanceOnly = r_.read_bool();
    out_.routeMarketableToBbo = r_.read_bool();
    out_.parentPermId = r_.read_long();
    out_.completedTime = r_.read_string();
    out_.completedStatus = r_.read_string();
    o_.minTradeQty = r_.read_int_max();
    o_.minCompeteSize = r_.read_int_max();
    o_.competeAgainstBestOffset = r_.read_double_max();
    o_.midOffsetAtWhole = r_.read_double_max();
    o_.midOffsetAtHalf = r_.read_double_max();
    // Fields added by newer servers sit at the end, each behind its own version check. A server at
    // 183 sends customerAccount but not professionalCustomer; one at 184 sends both, in this
    // order.
    if (version_ >= version::kCustomerAccount) {
      o_.customerAccount = r_.read_string();
    }
    if (version_ >= version::kProfessionalCustomer) {
      o_.professionalCustomer = r_.read_bool();
    }
  }

  FieldReader& r_;
  int version_;
  CompletedOrder& out_;
  Order& o_;
};

}  // namespace

// Fields skipped for the version or an empty type are not written, so `order` must come in with
// default values or it would keep those of an earlier message.
void read_completed_order(FieldReader& reader, int server_version, CompletedOrder& order) {
  CompletedOrderReader(reader, server_version, order).read();
}

}  // namespace tws
