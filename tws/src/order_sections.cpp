/*
 * Reads the parts of an order whose length varies with their content. Each function takes up the
 * reader where the previous one stopped and must consume exactly its own fields, since the caller
 * goes on from there. A count, a flag or an earlier value tells how much follows. Lists are
 * appended to the record passed in, and failures stay in the reader.
 */
#include "order_sections.hpp"

#include <string>
#include <utility>

#include "order_layout.hpp"

namespace tws {

void read_tag_values(FieldReader& r, std::vector<TagValue>& out) {
  const int count = r.read_int();
  // Checking the reader keeps a large count from looping on after the data has run out. A zero or
  // negative count adds nothing.
  for (int i = 0; i < count && r.ok(); ++i) {
    TagValue tv;
    tv.tag = r.read_string();
    tv.value = r.read_string();
    out.push_back(std::move(tv));
  }
}

OrderCondition read_condition(FieldReader& r) {
  OrderCondition c;
  c.type = r.read_int();
  // Only "o" means "or"; other text, including an empty field, is taken as "and".
  c.isConjunctionAnd = r.read_string() != "o";
  switch (c.type) {
    case kExecution:
      c.secType = r.read_string();
      c.exchange = r.read_string();
      c.symbol = r.read_string();
      return c;
    case kTime:
    case kMargin:
      c.isMore = r.read_bool();
      c.value = r.read_string();
      return c;
    case kPrice:
    case kVolume:
    case kPercent:
      c.isMore = r.read_bool();
      c.value = r.read_string();
      c.conId = r.read_int();
      c.exchange = r.read_string();
      // A price condition has one field more than volume and percent: type 1 reads five fields
      // after the conjunction, type 6 four.
      if (c.type == kPrice) {
        c.triggerMethod = r.read_int();
      }
      return c;
    default:
      // The kind decides how many fields follow, so after an unknown one the start of the next
      // condition cannot be found.
      r.reject("an order condition of unknown type " + std::to_string(c.type));
      return c;
  }
}

void read_combo_legs(FieldReader& r, Contract& contract, Order& order) {
  contract.comboLegsDescrip = r.read_string();
  const int leg_count = r.read_int();
  for (int i = 0; i < leg_count && r.ok(); ++i) {
    ComboLeg leg;
    leg.conId = r.read_int();
    leg.ratio = r.read_int();
    leg.action = r.read_string();
    leg.exchange = r.read_string();
    leg.openClose = r.read_int();
    leg.shortSaleSlot = r.read_int();
    leg.designatedLocation = r.read_string();
    leg.exemptCode = r.read_int();
    contract.comboLegs.push_back(std::move(leg));
  }
  // The prices have a count of their own, which is read even when there are no legs.
  const int order_leg_count = r.read_int();
  for (int i = 0; i < order_leg_count && r.ok(); ++i) {
    order.orderComboLegPrices.push_back(r.read_double_max());
  }
}

void read_scale_params(FieldReader& r, Order& o) {
  o.scaleInitLevelSize = r.read_int_max();
  o.scaleSubsLevelSize = r.read_int_max();
  o.scalePriceIncrement = r.read_double_max();
  // The increment is optional, so it is tested before its value is used. An increment of 0.05 is
  // followed by seven more fields; with 0 or no value the section ends here.
  if (o.scalePriceIncrement && *o.scalePriceIncrement > 0.0) {
    o.scalePriceAdjustValue = r.read_double_max();
    o.scalePriceAdjustInterval = r.read_int_max();
    o.scaleProfitOffset = r.read_double_max();
    o.scaleAutoReset = r.read_bool();
    o.scaleInitPosition = r.read_int_max();
    o.scaleInitFillQty = r.read_int_max();
    o.scaleRandomPercent = r.read_bool();
  }
}

void read_delta_neutral_contract(FieldReader& r, Contract& contract) {
  // A false flag is the whole section, and deltaNeutralContract is left as it was.
  if (r.read_bool()) {
    DeltaNeutralContract dn;
    dn.conId = r.read_int();
    dn.delta = r.read_double();
    dn.price = r.read_double();
    contract.deltaNeutralContract = dn;
  }
}

void read_peg_bench_and_conditions(FieldReader& r, Order& o) {
  // Relies on o.orderType having been read already; otherwise the five fields would be mistaken
  // for the condition count and what follows it.
  if (is_peg_bench(o.orderType)) {
    o.referenceContractId = r.read_int();
    o.isPeggedChangeAmountDecrease = r.read_bool();
    o.peggedChangeAmount = r.read_double();
    o.referenceChangeAmount = r.read_double();
    o.referenceExchangeId = r.read_string();
  }
  const int condition_count = r.read_int();
  for (int i = 0; i < condition_count && r.ok(); ++i) {
    o.conditions.push_back(read_condition(r));
  }
  // These two flags are sent only when there are conditions. With a count of 0 the next field
  // already belongs to the caller.
  if (condition_count > 0) {
    o.conditionsIgnoreRth = r.read_bool();
    o.conditionsCancelOrder = r.read_bool();
  }
}

}  // namespace tws
