#include "tws/gateway_market_messages.hpp"

#include "tws/gateway_contract_fields.hpp"
#include "tws/gateway_order_fields.hpp"
#include "tws/message_ids.hpp"
#include "tws/server_versions.hpp"
#include "tws/wire.hpp"

namespace quorvane::sandbox::tws {
namespace {

using ::tws::InMessage;

constexpr double kUnset = ::tws::kUnsetDouble;
constexpr int kUnsetInt = ::tws::kUnsetInt;

// The message versions TWS writes at every server version from 176 on.
constexpr int kTickPriceVersion = 3;
constexpr int kTickVersion = 6;
constexpr int kOneVersion = 1;

// A real gateway's "no delta-neutral order" is the type "None" with its
// fields behind it.
constexpr std::string_view kNoDeltaNeutralOrder = "None";

::tws::FieldWriter start(InMessage id) {
  ::tws::FieldWriter fields(128);
  fields.add(static_cast<int>(id));
  return fields;
}

void add_completed_order_fields(::tws::FieldWriter& f, int server_version,
                                const GatewayCompletedOrder& completed) {
  const GatewayOrder& o = completed.order;
  add_order_terms(f, o);
  f.add_empty()  // OCA group
      .add(o.account)
      .add_empty()  // open/close
      .add(0)       // origin: customer
      .add(o.order_ref)
      .add(o.perm_id)
      .add(false)    // outside regular trading hours
      .add(false)    // hidden
      .add(0.0)      // discretionary amount
      .add_empty();  // good after time
  add_allocation_fields(f, server_version);
  f.add(kUnset)        // starting price
      .add(kUnset)     // stock reference price
      .add(kUnset)     // delta
      .add(kUnset)     // stock range lower
      .add(kUnset)     // stock range upper
      .add(kUnsetInt)  // display size
      .add(false)      // sweep to fill
      .add(false)      // all or none
      .add(kUnsetInt)  // minimum quantity
      .add(3)          // OCA type: reduce without block
      .add(0)          // trigger method
      .add(kUnset)     // volatility
      .add(kUnsetInt)  // volatility type
      .add(o.delta_neutral_order_type)
      .add(kUnset);  // delta-neutral aux price
  if (!o.delta_neutral_order_type.empty()) {
    f.add(0).add(false).add(0).add_empty();  // contract id, short sale, slot, location
  }
  f.add(0)             // continuous update
      .add(kUnsetInt)  // reference price type
      .add(kUnset)     // trail stop price
      .add(kUnset)     // trailing percent
      .add_empty()     // combo legs description
      .add(0)          // combo legs
      .add(0)          // order combo legs
      .add(0)          // smart combo routing parameters
      .add(kUnsetInt)  // scale initial level size
      .add(kUnsetInt)  // scale subsequent level size
      .add(kUnset)     // scale price increment
      .add_empty()     // hedge type
      .add_empty()     // clearing account
      .add("IB")       // clearing intent
      .add(false)      // not held
      .add(false)      // no delta-neutral contract
      .add_empty()     // algo strategy
      .add(false)      // solicited
      .add(o.status)
      .add(false)   // randomize size
      .add(false)   // randomize price
      .add(0)       // conditions
      .add(kUnset)  // stop price
      .add(kUnset)  // limit price offset
      .add(kUnset)  // cash quantity
      .add(false)   // don't use auto price for hedge
      .add(false)   // OMS container
      .add_empty()  // auto-cancel date
      .add(o.filled)
      .add(0)      // reference futures contract id
      .add(false)  // auto-cancel parent
      .add("Not an insider or substantial shareholder")
      .add(false)      // imbalance only
      .add(false)      // route marketable to BBO
      .add(kUnsetInt)  // parent perm id
      .add(completed.completed_time)
      .add(completed.completed_status);
  add_peg_best_fields(f);
  add_customer_fields(f, server_version);
}

}  // namespace

std::string tick_price_message(int ticker_id, int tick_type, double price,
                               std::optional<double> size, int mask) {
  ::tws::FieldWriter f = start(InMessage::TickPrice);
  f.add(kTickPriceVersion).add(ticker_id).add(tick_type).add(price).add(size).add(mask);
  return f.take();
}

std::string tick_size_message(int ticker_id, int tick_type, double size) {
  return start(InMessage::TickSize)
      .add(kTickVersion)
      .add(ticker_id)
      .add(tick_type)
      .add(size)
      .take();
}

std::string tick_string_message(int ticker_id, int tick_type, const std::string& value) {
  return start(InMessage::TickString)
      .add(kTickVersion)
      .add(ticker_id)
      .add(tick_type)
      .add(value)
      .take();
}

std::string tick_generic_message(int ticker_id, int tick_type, double value) {
  return start(InMessage::TickGeneric)
      .add(kTickVersion)
      .add(ticker_id)
      .add(tick_type)
      .add(value)
      .take();
}

std::string tick_req_params_message(int ticker_id, double min_tick) {
  return start(InMessage::TickReqParams)
      .add(ticker_id)
      .add(min_tick)
      .add("9c0001")  // BBO exchange
      .add(3)         // snapshot permissions
      .take();
}

std::string market_data_type_message(int ticker_id, int type) {
  return start(InMessage::MarketDataType).add(kOneVersion).add(ticker_id).add(type).take();
}

std::string completed_order_message(int server_version, const GatewayCompletedOrder& completed) {
  ::tws::FieldWriter f = start(InMessage::CompletedOrder);
  add_contract_fields(f, completed.order.contract);
  add_completed_order_fields(f, server_version, completed);
  return f.take();
}

std::string completed_orders_end_message() {
  return start(InMessage::CompletedOrdersEnd).take();
}

std::string execution_message(int server_version, int request_id,
                              const GatewayExecution& execution) {
  ::tws::FieldWriter f = start(InMessage::ExecutionData);
  f.add(request_id).add(execution.order_id);
  add_contract_fields(f, execution.contract);
  f.add(execution.exec_id)
      .add(execution.time)
      .add(execution.account)
      .add(execution.contract.exchange)
      .add(execution.side)
      .add(execution.shares)
      .add(execution.price)
      .add(execution.perm_id)
      .add(execution.client_id)
      .add(0)  // liquidation
      .add(execution.cumulative == 0 ? execution.shares : execution.cumulative)
      .add(execution.average_price == 0 ? execution.price : execution.average_price)
      .add(execution.order_ref)
      .add_empty()  // economic value rule
      .add(kUnset)  // economic value multiplier
      .add_empty()  // model code
      .add(1);      // last liquidity: added
  if (server_version >= ::tws::version::kPendingPriceRevision) {
    f.add(false);
  }
  return f.take();
}

std::string execution_end_message(int request_id) {
  return start(InMessage::ExecutionDataEnd).add(kOneVersion).add(request_id).take();
}

std::string commission_report_message(const GatewayExecution& execution) {
  return start(InMessage::CommissionReport)
      .add(kOneVersion)
      .add(execution.exec_id)
      .add(execution.commission)
      .add(execution.contract.currency)
      .add(execution.realized_pnl.value_or(kUnset))
      .add(kUnset)  // yield
      .add(0)       // yield redemption date
      .take();
}

std::string pnl_single_message(int request_id, double position, double daily, double unrealized,
                               double realized, double value) {
  return start(InMessage::PnLSingle)
      .add(request_id)
      .add(position)
      .add(daily)
      .add(unrealized)
      .add(realized)
      .add(value)
      .take();
}

}  // namespace quorvane::sandbox::tws
