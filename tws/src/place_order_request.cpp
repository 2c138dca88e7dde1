// The place-order request, the longest the protocol has: every field TWS
// reads for an order, in its order, for server versions from
// kMinServerVersion to kMaxClientVersion. A field too many or too few makes
// TWS misread everything after it, so each section names what it writes.

#include <cmath>
#include <limits>

#include "order_layout.hpp"
#include "requests.hpp"
#include "tws/message_ids.hpp"
#include "tws/server_versions.hpp"

namespace tws::request {
namespace {

// The security type that brings the leg section; place_order leaves that section out for other
// types, counts included.
constexpr std::string_view kCombo = "BAG";
// The exchange on which PEG BEST and PEG MID orders carry a minimum trade quantity.
constexpr std::string_view kIbkrAts = "IBKRATS";
// A compete-against-best offset of "up to mid" is sent as infinity and
// brings the mid offsets along.
constexpr double kUpToMid = std::numeric_limits<double>::infinity();

// Writes the count and then the pairs, so two entries make five fields: 2, tag, value, tag, value.
// An empty list still writes its 0, which the receiver needs to find the next field.
void add_tag_values(FieldWriter& w, const std::vector<TagValue>& values) {
  w.add(static_cast<int>(values.size()));
  for (const TagValue& value : values) {
    w.add(value.tag).add(value.value);
  }
}

// Fourteen fields, not the eleven that read_contract_fields takes: primaryExch stands between
// exchange and currency, and secIdType and secId close the list. The two layouts must therefore be
// kept apart.
void add_contract(FieldWriter& w, const Contract& c) {
  w.add(c.conId)
      .add(c.symbol)
      .add(c.secType)
      .add(c.lastTradeDateOrContractMonth)
      .add(c.strike)
      .add(c.right)
      .add(c.multiplier)
      .add(c.exchange)
      .add(c.primaryExch)
      .add(c.currency)
      .add(c.localSymbol)
      .add(c.tradingClass)
      .add(c.secIdType)
      .add(c.secId);
}

// Writes three counted lists in a row: legs, leg prices and routing parameters. When all are empty
// the section is still three fields, each 0.
void add_combo_legs(FieldWriter& w, const Contract& c, const Order& o) {
  w.add(static_cast<int>(c.comboLegs.size()));
  for (const ComboLeg& leg : c.comboLegs) {
    w.add(leg.conId)
        .add(leg.ratio)
        .add(leg.action)
        .add(leg.exchange)
        .add(leg.openClose)
        .add(leg.shortSaleSlot)
        .add(leg.designatedLocation)
        .add(leg.exemptCode);
  }
  w.add(static_cast<int>(o.orderComboLegPrices.size()));
  for (const std::optional<double>& price : o.orderComboLegPrices) {
    w.add(price);
  }
  add_tag_values(w, o.smartComboRoutingParams);
}

// The order differs from that of the open-order message: parentId, blockOrder, displaySize and
// others stand here, while the decoder meets them in a later section. Do not align one side with
// the other.
void add_order_basics(FieldWriter& w, const Order& o) {
  w.add(o.action).add(o.totalQuantity).add(o.orderType).add(o.lmtPrice).add(o.auxPrice);
  w.add(o.tif)
      .add(o.ocaGroup)
      .add(o.account)
      .add(o.openClose)
      .add(o.origin)
      .add(o.orderRef)
      .add(o.transmit)
      .add(o.parentId)
      .add(o.blockOrder)
      .add(o.sweepToFill)
      .add(o.displaySize)
      .add(o.triggerMethod)
      .add(o.outsideRth)
      .add(o.hidden);
}

void add_allocation_and_short_sale(FieldWriter& w, int server_version, const Order& o) {
  w.add_empty()  // shares allocation, no longer used
      .add(o.discretionaryAmt)
      .add(o.goodAfterTime)
      .add(o.goodTillDate)
      .add(o.faGroup)
      .add(o.faMethod)
      .add(o.faPercentage);
  // Older servers expect a field at this position, so an empty one is written to keep modelCode
  // and what follows in place. From the limit on, the position no longer exists.
  if (server_version < version::kFaProfileDesupport) {
    w.add_empty();  // FA profile
  }
  w.add(o.modelCode).add(o.shortSaleSlot).add(o.designatedLocation).add(o.exemptCode);
}

void add_pricing_params(FieldWriter& w, const Order& o) {
  w.add(o.ocaType)
      .add(o.rule80A)
      .add(o.settlingFirm)
      .add(o.allOrNone)
      .add(o.minQty)
      .add(o.percentOffset)
      .add(o.eTradeOnly)
      .add(o.firmQuoteOnly)
      .add(o.nbboPriceCap)
      .add(o.auctionStrategy)
      .add(o.startingPrice)
      .add(o.stockRefPrice)
      .add(o.delta)
      .add(o.stockRangeLower)
      .add(o.stockRangeUpper)
      .add(o.overridePercentageConstraints);
}

void add_volatility(FieldWriter& w, const Order& o) {
  w.add(o.volatility)
      .add(o.volatilityType)
      .add(o.deltaNeutralOrderType)
      .add(o.deltaNeutralAuxPrice);
  // The same rule as in read_volatility: eight more fields with a non-empty type, and otherwise
  // continuousUpdate directly after the aux price.
  if (!o.deltaNeutralOrderType.empty()) {
    w.add(o.deltaNeutralConId)
        .add(o.deltaNeutralSettlingFirm)
        .add(o.deltaNeutralClearingAccount)
        .add(o.deltaNeutralClearingIntent)
        .add(o.deltaNeutralOpenClose)
        .add(o.deltaNeutralShortSale)
        .add(o.deltaNeutralShortSaleSlot)
        .add(o.deltaNeutralDesignatedLocation);
  }
  w.add(o.continuousUpdate).add(o.referencePriceType);
}

void add_trailing_and_scale(FieldWriter& w, const Order& o) {
  w.add(o.trailStopPrice).add(o.trailingPercent);
  w.add(o.scaleInitLevelSize).add(o.scaleSubsLevelSize).add(o.scalePriceIncrement);
  // An increment of 0.05 brings seven more fields, while 0 or an unset one brings none and
  // scaleTable comes next. The increment itself is written in either case, since the receiver
  // decides by it whether to expect them.
  if (o.scalePriceIncrement && *o.scalePriceIncrement > 0) {
    w.add(o.scalePriceAdjustValue)
        .add(o.scalePriceAdjustInterval)
        .add(o.scaleProfitOffset)
        .add(o.scaleAutoReset)
        .add(o.scaleInitPosition)
        .add(o.scaleInitFillQty)
        .add(o.scaleRandomPercent);
  }
  w.add(o.scaleTable).add(o.activeStartTime).add(o.activeStopTime);
}

void add_hedge_clearing_algo(FieldWriter& w, const Contract& c, const Order& o) {
  w.add(o.hedgeType);
  if (!o.hedgeType.empty()) {
    w.add(o.hedgeParam);
  }
  w.add(o.optOutSmartRouting).add(o.clearingAccount).add(o.clearingIntent).add(o.notHeld);
  // The flag is written even when there is no such contract, as it tells the receiver whether
  // three more fields follow.
  w.add(c.deltaNeutralContract.has_value());
  if (c.deltaNeutralContract) {
    w.add(c.deltaNeutralContract->conId)
        .add(c.deltaNeutralContract->delta)
        .add(c.deltaNeutralContract->price);
  }
  w.add(o.algoStrategy);
  // With an empty strategy not even a parameter count of 0 is written, unlike for the routing
  // parameters of a combo.
  if (!o.algoStrategy.empty()) {
    add_tag_values(w, o.algoParams);
  }
  w.add(o.algoId)
      .add(o.whatIf)
      .add_empty()  // order misc options: none
      .add(o.solicited)
      .add(o.randomizeSize)
      .add(o.randomizePrice);
}

// The fields per type match those of read_condition in the open-order decoder, so a new condition
// type has to be added on both sides.
void add_condition(FieldWriter& w, const OrderCondition& c) {
  w.add(c.type).add(c.isConjunctionAnd ? "a" : "o");
  switch (c.type) {
    case kExecution:
      w.add(c.secType).add(c.exchange).add(c.symbol);
      return;
    case kTime:
    case kMargin:
      w.add(c.isMore).add(c.value);
      return;
    case kPrice:
    case kVolume:
    case kPercent:
      w.add(c.isMore).add(c.value).add(c.conId).add(c.exchange);
      if (c.type == kPrice) {
        w.add(c.triggerMethod);
      }
      return;
    default:
      return;
  }
}

void add_peg_and_conditions(FieldWriter& w, const Order& o) {
  if (is_peg_bench(o.orderType)) {
    w.add(o.referenceContractId)
        .add(o.isPeggedChangeAmountDecrease)
        .add(o.peggedChangeAmount)
        .add(o.referenceChangeAmount)
        .add(o.referenceExchangeId);
  }
  w.add(static_cast<int>(o.conditions.size()));
  // With no conditions the section is the single field 0. The two flags apply to the conditions as
  // a whole, so they come once, after the last one.
  if (!o.conditions.empty()) {
    for (const OrderCondition& condition : o.conditions) {
      add_condition(w, condition);
    }
    w.add(o.conditionsIgnoreRth).add(o.conditionsCancelOrder);
  }
  // Unlike the open-order message, the request does not repeat trailStopPrice after triggerPrice;
  // add_trailing_and_scale has already sent it.
  w.add(o.adjustedOrderType)
      .add(o.triggerPrice)
      .add(o.lmtPriceOffset)
      .add(o.adjustedStopPrice)
      .add(o.adjustedStopLimitPrice)
      .add(o.adjustedTrailingAmount)
      .add(o.adjustableTrailingUnit);
}

void add_regulatory_and_flags(FieldWriter& w, const Order& o) {
  w.add(o.extOperator)
      .add(o.softDollarTier.name)
      .add(o.softDollarTier.value)
      .add(o.cashQty)
      .add(o.mifid2DecisionMaker)
      .add(o.mifid2DecisionAlgo)
      .add(o.mifid2ExecutionTrader)
      .add(o.mifid2ExecutionAlgo)
      .add(o.dontUseAutoPriceForHedge)
      .add(o.isOmsContainer)
      .add(o.discretionaryUpToLimitPrice);
  // Three states are possible: true, false and unset. An unset value goes out as an empty field,
  // so that it stays distinct from an explicit false and still holds its position.
  if (o.usePriceMgmtAlgo) {
    w.add(*o.usePriceMgmtAlgo);
  } else {
    w.add_empty();
  }
  w.add(o.duration)
      .add(o.postToAts)
      .add(o.autoCancelParent)
      .add(o.advancedErrorOverride)
      .add(o.manualOrderTime);
}

void add_peg_best_mid(FieldWriter& w, const Contract& c, const Order& o) {
  // This field depends on the exchange and the next ones on the order type, so either group can be
  // present without the other.
  if (c.exchange == kIbkrAts) {
    w.add(o.minTradeQty);
  }
  // PEG MID orders send the mid offsets in any case. PEG BEST orders send them only with an offset
  // of infinity: 0.02 gives just minCompeteSize and 0.02, while infinity adds both mid offsets. An
  // unset offset compares unequal to infinity and adds none.
  bool mid_offsets = o.orderType == "PEG MID";
  if (o.orderType == "PEG BEST") {
    w.add(o.minCompeteSize).add(o.competeAgainstBestOffset);
    mid_offsets = o.competeAgainstBestOffset == kUpToMid;
  }
  if (mid_offsets) {
    w.add(o.midOffsetAtWhole).add(o.midOffsetAtHalf);
  }
}

void add_recent_fields(FieldWriter& w, int server_version, const Order& o) {
  if (server_version >= version::kCustomerAccount) {
    w.add(o.customerAccount);
  }
  if (server_version >= version::kProfessionalCustomer) {
    w.add(o.professionalCustomer);
  }
  // The upper limit is exclusive: servers from kUndoRfqFields on do not expect these two fields,
  // and writing them there would shift includeOvernight and what follows.
  if (server_version >= version::kRfqFields && server_version < version::kUndoRfqFields) {
    w.add_empty().add(kUnsetInt);  // RFQ fields, unused
  }
  if (server_version >= version::kIncludeOvernight) {
    w.add(o.includeOvernight);
  }
  if (server_version >= version::kCmeTaggingFields) {
    w.add(o.manualOrderIndicator);
  }
}

}  // namespace

// Builds the whole request; the order of the calls is the order on the wire. The leg section has
// to come between the order basics and the allocation fields. The server version matters to just
// two sections, the allocation and the recent fields, while the rest depends on the contract and
// the order alone. Nothing is sent here: the caller gets the filled writer.
FieldWriter place_order(int server_version, int order_id, const Contract& contract,
                        const Order& order) {
  FieldWriter w;
  w.add(static_cast<int>(OutMessage::PlaceOrder)).add(order_id);
  add_contract(w, contract);
  add_order_basics(w, order);
  if (contract.secType == kCombo) {
    add_combo_legs(w, contract, order);
  }
  add_allocation_and_short_sale(w, server_version, order);
  add_pricing_params(w, order);
  add_volatility(w, order);
  add_trailing_and_scale(w, order);
  add_hedge_clearing_algo(w, contract, order);
  add_peg_and_conditions(w, order);
  add_regulatory_and_flags(w, order);
  add_peg_best_mid(w, contract, order);
  add_recent_fields(w, server_version, order);
  return w;
}

}  // namespace tws::request
