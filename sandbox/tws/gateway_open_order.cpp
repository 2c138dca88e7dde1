// The open-order message, the largest of the protocol: every field a gateway
// sends for a plain order, with the defaults a real gateway fills in, and the
// sections each server version adds or drops.

#include "tws/gateway_contract_fields.hpp"
#include "tws/gateway_messages.hpp"
#include "tws/gateway_order_fields.hpp"
#include "tws/message_ids.hpp"
#include "tws/server_versions.hpp"
#include "tws/wire.hpp"

namespace quorvane::sandbox::tws {
namespace {

// Versions before the oldest our client decodes; later ones come from the
// client library's table. The gateway speaks no version before 145, where
// the message lost its version field.
constexpr int kDiscretionaryPeg = 148;
constexpr int kPriceManagementAlgo = 151;
constexpr int kDuration = 158;
constexpr int kPostToAts = 160;
constexpr int kAutoCancelParent = 162;
constexpr int kPegBestPegMidOffsets = 170;

// The one order type that carries the pegged-to-benchmark fields.
constexpr std::string_view kPeggedToBenchmarkType = "PEG BENCH";

constexpr double kUnset = ::tws::kUnsetDouble;
const std::string kUnsetText{::tws::kUnsetDoubleText};
constexpr int kUnsetInt = ::tws::kUnsetInt;

void add_order_basics(::tws::FieldWriter& fields, int server_version, const GatewayOrder& order) {
  add_order_terms(fields, order);
  fields.add(order.oca_group)
      .add(order.account)
      .add_empty()  // open/close
      .add(0)       // origin: customer
      .add(order.order_ref)
      .add(order.client_id)
      .add(order.perm_id)
      .add(false)    // outside regular trading hours
      .add(false)    // hidden
      .add(0.0)      // discretionary amount
      .add_empty()   // good after time
      .add_empty();  // shares allocation, no longer used
  add_allocation_fields(fields, server_version);
  fields
      .add(0)          // auction strategy
      .add(kUnset)     // starting price
      .add(kUnset)     // stock reference price
      .add(kUnset)     // delta
      .add(kUnset)     // stock range lower
      .add(kUnset)     // stock range upper
      .add(kUnsetInt)  // display size
      .add(false)      // block order
      .add(false)      // sweep to fill
      .add(false)      // all or none
      .add(kUnsetInt)  // minimum quantity
      .add(order.oca_type)
      .add(false)   // e-trade only
      .add(false)   // firm quote only
      .add(kUnset)  // NBBO price cap
      .add(order.parent_id)
      .add(0);  // trigger method
}

void add_volatility_section(::tws::FieldWriter& fields, const GatewayOrder& order) {
  fields
      .add(kUnset)  // volatility
      .add(0)       // volatility type
      .add(order.delta_neutral_order_type)
      .add(kUnset);  // delta-neutral aux price
  if (!order.delta_neutral_order_type.empty()) {
    fields
        .add(0)        // delta-neutral contract id
        .add_empty()   // settling firm
        .add_empty()   // clearing account
        .add_empty()   // clearing intent
        .add_empty()   // open/close
        .add(false)    // short sale
        .add(0)        // short sale slot
        .add_empty();  // designated location
  }
  fields
      .add(0)   // continuous update
      .add(0);  // reference price type
}

void add_routing_sections(::tws::FieldWriter& fields, const GatewayOrder& order) {
  fields.add(order.trail_stop_price.value_or(kUnset))
      .add(order.trailing_percent.value_or(kUnset))
      .add(kUnset)     // basis points
      .add(kUnsetInt)  // basis points type
      .add_empty()     // combo legs description
      .add(0)          // combo legs
      .add(0)          // order combo legs
      .add(0)          // smart combo routing parameters
      .add(kUnsetInt)  // scale initial level size
      .add(kUnsetInt)  // scale subsequent level size
      .add(kUnset)     // scale price increment: unset, so no scale details follow
      .add_empty()     // hedge type: none, so no hedge parameter follows
      .add(false)      // opt out of smart routing
      .add_empty()     // clearing account
      .add_empty()     // clearing intent
      .add(false)      // not held
      .add(false)      // no delta-neutral contract follows
      .add_empty()     // algo strategy: none, so no parameters follow
      .add(false)      // solicited
      .add(order.what_if);
}

void add_order_state(::tws::FieldWriter& fields, const GatewayOrder& order) {
  const GatewayOrderFigures& f = order.figures;
  fields.add(order.status)
      .add(f.init_margin_before.value_or(kUnsetText))
      .add(f.maint_margin_before.value_or(kUnsetText))
      .add(f.equity_with_loan_before.value_or(kUnsetText))
      .add(f.init_margin_change.value_or(kUnsetText))
      .add(f.maint_margin_change.value_or(kUnsetText))
      .add(f.equity_with_loan_change.value_or(kUnsetText))
      .add(f.init_margin_after.value_or(kUnsetText))
      .add(f.maint_margin_after.value_or(kUnsetText))
      .add(f.equity_with_loan_after.value_or(kUnsetText))
      .add(f.commission.value_or(kUnset))
      .add(f.min_commission.value_or(kUnset))
      .add(f.max_commission.value_or(kUnset))
      .add(f.commission_currency)
      .add(f.warning_text)
      .add(false)   // randomize size
      .add(false);  // randomize price
}

void add_later_sections(::tws::FieldWriter& fields, int server_version, const GatewayOrder& order) {
  if (order.order_type == kPeggedToBenchmarkType) {
    fields
        .add(0)        // reference contract id
        .add(false)    // pegged change amount decreases
        .add(0.0)      // pegged change amount
        .add(0.0)      // reference change amount
        .add_empty();  // reference exchange
  }
  fields
      .add(0)       // conditions
      .add_empty()  // adjusted order type
      .add(kUnset)  // trigger price
      .add(kUnset)  // trail stop price
      .add(kUnset)  // limit price offset
      .add(kUnset)  // adjusted stop price
      .add(kUnset)  // adjusted stop limit price
      .add(kUnset)  // adjusted trailing amount
      .add(0)       // adjustable trailing unit
      .add_empty()
      .add_empty()
      .add_empty()  // soft-dollar tier name, value, display name
      .add(kUnset)  // cash quantity
      .add(false)   // don't use auto price for hedge
      .add(false);  // OMS container
  if (server_version >= kDiscretionaryPeg) {
    fields.add(false);  // discretionary up to limit price
  }
  if (server_version >= kPriceManagementAlgo) {
    fields.add(false);  // use price management algo
  }
  if (server_version >= kDuration) {
    fields.add(kUnsetInt);
  }
  if (server_version >= kPostToAts) {
    fields.add(kUnsetInt);
  }
  if (server_version >= kAutoCancelParent) {
    fields.add(false);
  }
  if (server_version >= kPegBestPegMidOffsets) {
    add_peg_best_fields(fields);
  }
  add_customer_fields(fields, server_version);
  if (server_version >= ::tws::version::kBondAccruedInterest) {
    fields.add_empty();
  }
  if (server_version >= ::tws::version::kIncludeOvernight) {
    fields.add(false);
  }
  if (server_version >= ::tws::version::kCmeTaggingFieldsInOpenOrder) {
    fields
        .add_empty()      // external operator
        .add(kUnsetInt);  // manual order indicator
  }
}

}  // namespace

void add_order_terms(::tws::FieldWriter& fields, const GatewayOrder& order) {
  fields.add(order.action)
      .add(order.quantity)
      .add(order.order_type)
      .add(order.limit_price.value_or(kUnset))
      .add(order.aux_price.value_or(kUnset))
      .add(order.tif);
}

void add_allocation_fields(::tws::FieldWriter& fields, int server_version) {
  fields
      .add_empty()   // FA group
      .add_empty()   // FA method
      .add_empty();  // FA percentage
  if (server_version < ::tws::version::kFaProfileDesupport) {
    fields.add_empty();  // FA profile
  }
  fields
      .add_empty()  // model code
      .add_empty()  // good till date
      .add_empty()  // rule 80A
      .add(kUnset)  // percent offset
      .add_empty()  // settling firm
      .add(0)       // short sale slot
      .add_empty()  // designated location
      .add(-1);     // exempt code
}

void add_peg_best_fields(::tws::FieldWriter& fields) {
  fields
      .add(kUnsetInt)  // minimum trade quantity
      .add(kUnsetInt)  // minimum compete size
      .add(kUnset)     // compete against best offset
      .add(kUnset)     // mid offset at whole
      .add(kUnset);    // mid offset at half
}

void add_customer_fields(::tws::FieldWriter& fields, int server_version) {
  if (server_version >= ::tws::version::kCustomerAccount) {
    fields.add_empty();  // customer account
  }
  if (server_version >= ::tws::version::kProfessionalCustomer) {
    fields.add(false);  // professional customer
  }
}

std::string open_order_message(int server_version, const GatewayOrder& order) {
  // An open order runs to a kilobyte or so: room for it at once, not by doubling.
  ::tws::FieldWriter fields(2048);
  fields.add(static_cast<int>(::tws::InMessage::OpenOrder)).add(order.order_id);
  add_contract_fields(fields, order.contract);
  add_order_basics(fields, server_version, order);
  add_volatility_section(fields, order);
  add_routing_sections(fields, order);
  add_order_state(fields, order);
  add_later_sections(fields, server_version, order);
  return fields.take();
}

}  // namespace quorvane::sandbox::tws
