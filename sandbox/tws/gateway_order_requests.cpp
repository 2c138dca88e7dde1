#include "tws/gateway_order_requests.hpp"

#include <fmt/format.h>

#include <cmath>

#include "tws/gateway_fields.hpp"
#include "tws/server_versions.hpp"
#include "tws/wire.hpp"

namespace quorvane::sandbox::tws {
namespace {

using ::tws::FieldReader;
namespace version = ::tws::version;

constexpr int kPriceCondition = 1;
constexpr int kTimeCondition = 3;
constexpr int kMarginCondition = 4;
constexpr int kExecutionCondition = 5;

void skip_tag_values(FieldReader& r) {
  const int count = r.read_int();
  for (int i = 0; i < count && r.ok(); ++i) {
    r.skip(2);
  }
}

void skip_conditions(FieldReader& r) {
  const int count = r.read_int();
  for (int i = 0; i < count && r.ok(); ++i) {
    const int type = r.read_int();
    r.skip(1);  // conjunction
    if (type == kExecutionCondition) {
      r.skip(3);
    } else if (type == kTimeCondition || type == kMarginCondition) {
      r.skip(2);
    } else {
      r.skip(type == kPriceCondition ? 5 : 4);
    }
  }
  if (count > 0) {
    r.skip(2);  // ignore regular trading hours, cancel order
  }
}

}  // namespace

Result<PlacedOrder> read_place_order(std::string_view payload, int server_version) {
  FieldReader r(payload);
  PlacedOrder order;
  r.skip(1);  // message id
  order.order_id = r.read_int();
  order.contract = read_request_contract(r);
  const GatewayContract& c = order.contract;
  r.skip(2);  // security id type and id
  order.action = r.read_string();
  order.quantity = r.read_decimal().value_or(0);
  order.order_type = r.read_string();
  order.limit_price = r.read_double_max();
  order.aux_price = r.read_double_max();
  order.tif = r.read_string();
  order.oca_group = r.read_string();
  order.account = r.read_string();
  r.skip(3);  // open/close, origin, order reference
  order.transmit = r.read_bool();
  order.parent_id = r.read_int();
  r.skip(6);  // block, sweep, display size, trigger method, outside RTH, hidden
  if (c.sec_type == "BAG") {
    const int legs = r.read_int();
    r.skip(static_cast<std::size_t>(std::max(legs, 0)) * 8);
    const int leg_prices = r.read_int();
    r.skip(static_cast<std::size_t>(std::max(leg_prices, 0)));
    skip_tag_values(r);
  }
  r.skip(7);  // shares allocation, discretionary amount, good after, good till, FA x3
  if (server_version < version::kFaProfileDesupport) {
    r.skip(1);  // FA profile
  }
  r.skip(4);  // model code, short sale slot, designated location, exempt code
  order.oca_type = r.read_int();
  r.skip(15);  // rule 80A through stock range upper, override percentage constraints
  r.skip(2);   // volatility, volatility type
  const std::string delta_neutral_type = r.read_string();
  r.skip(1);  // delta-neutral aux price
  if (!delta_neutral_type.empty()) {
    r.skip(8);
  }
  r.skip(2);  // continuous update, reference price type
  order.trail_stop_price = r.read_double_max();
  order.trailing_percent = r.read_double_max();
  r.skip(2);  // scale initial and subsequent level sizes
  const std::optional<double> scale_increment = r.read_double_max();
  if (scale_increment && *scale_increment > 0) {
    r.skip(7);
  }
  r.skip(3);  // scale table, active start and stop time
  if (!r.read_string().empty()) {
    r.skip(1);  // hedge parameter
  }
  r.skip(4);  // opt out of SMART routing, clearing account and intent, not held
  if (r.read_bool()) {
    r.skip(3);  // delta-neutral contract
  }
  if (!r.read_string().empty()) {
    skip_tag_values(r);  // algo parameters
  }
  r.skip(1);  // algo id
  order.what_if = r.read_bool();
  r.skip(4);  // misc options, solicited, randomize size and price
  if (order.order_type == "PEG BENCH" || order.order_type == "PEGBENCH") {
    r.skip(5);
  }
  skip_conditions(r);
  r.skip(7);  // adjusted order type through adjustable trailing unit
  r.skip(4);  // external operator, soft-dollar tier name and value, cash quantity
  r.skip(4);  // MiFID II decision maker and algo, execution trader and algo
  r.skip(9);  // auto price for hedge through manual order time
  if (c.exchange == "IBKRATS") {
    r.skip(1);  // minimum trade quantity
  }
  bool mid_offsets = order.order_type == "PEG MID";
  if (order.order_type == "PEG BEST") {
    r.skip(1);  // minimum compete size
    const std::optional<double> offset = r.read_double_max();
    mid_offsets = offset && std::isinf(*offset);
  }
  if (mid_offsets) {
    r.skip(2);
  }
  if (server_version >= version::kCustomerAccount) {
    r.skip(1);
  }
  if (server_version >= version::kProfessionalCustomer) {
    r.skip(1);
  }
  if (server_version >= version::kRfqFields && server_version < version::kUndoRfqFields) {
    r.skip(2);
  }
  if (server_version >= version::kIncludeOvernight) {
    r.skip(1);
  }
  if (server_version >= version::kCmeTaggingFields) {
    r.skip(1);  // manual order indicator
  }
  if (Result<void> complete = check_request_end(r, "placeOrder", server_version); !complete) {
    return std::move(complete).error();
  }
  return order;
}

Result<CancelRequest> read_cancel_order(std::string_view payload, int server_version) {
  FieldReader r(payload);
  CancelRequest cancel;
  r.skip(1);  // message id
  if (server_version < version::kCmeTaggingFields) {
    r.skip(1);  // message version
  }
  cancel.order_id = r.read_int();
  cancel.manual_cancel_time = r.read_string();
  if (server_version >= version::kRfqFields && server_version < version::kUndoRfqFields) {
    r.skip(3);
  }
  if (server_version >= version::kCmeTaggingFields) {
    r.skip(2);  // external operator, manual order indicator
  }
  if (Result<void> complete = check_request_end(r, "cancelOrder", server_version); !complete) {
    return std::move(complete).error();
  }
  return cancel;
}

}  // namespace quorvane::sandbox::tws
