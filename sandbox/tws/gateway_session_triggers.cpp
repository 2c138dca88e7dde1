// How the working orders of a gateway session execute: at the symbol's
// current price, which moves along the scenario's price path; stops
// trigger, trailing stops follow the market, a bracket's exits start
// working once the entry filled, and a fill cancels its OCA group.

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <set>

#include "tws/gateway_fields.hpp"
#include "tws/gateway_messages.hpp"
#include "tws/gateway_session.hpp"

namespace quorvane::sandbox::tws {
namespace {

// The time is UTC, and two spaces separate date and time.
std::string current_execution_time() {
  return fmt::format("{:%Y%m%d  %H:%M:%S}", fmt::gmtime(std::time(nullptr)));
}

bool is_stop(const std::string& type) {
  return type == "STP" || type == "STP LMT";
}

// An order without a limit price never reaches it. A buy limited to 10 executes at 10 or below, a
// sell at 10 or above.
bool limit_reached(const GatewayOrder& order, bool buy, double market) {
  return order.limit_price && (buy ? *order.limit_price >= market : *order.limit_price <= market);
}

bool stop_reached(double stop, bool buy, double market) {
  return buy ? market >= stop : market <= stop;
}

}  // namespace

// The first request for a symbol seeds prices_ with the contract's last price; afterwards the
// stored price wins, including one set by walk_price_path. Nothing is returned for an unlisted
// symbol or one without a last price.
std::optional<double> GatewaySession::current_price(const std::string& symbol) {
  if (const auto found = prices_.find(symbol); found != prices_.end()) {
    return found->second;
  }
  const GatewayListedContract* listed = listed_contract(symbol);
  if (listed == nullptr || !listed->last_price) {
    return std::nullopt;
  }
  return prices_[symbol] = *listed->last_price;
}

// A parent id that leads to no known order does not hold the child back.
bool GatewaySession::waits_for_parent(const GatewayOrder& order) {
  if (order.parent_id == 0) {
    return false;
  }
  const GatewayOrder* parent = known_order(order.parent_id);
  return parent != nullptr && parent->status != "Filled";
}

// Decides whether the order executes at this market price. It takes the order by mutable reference
// because checking a trailing stop also moves it. An order type not handled here never executes.
bool GatewaySession::reaches(GatewayOrder& order, double market) {
  const bool buy = order.action == "BUY";
  if (order.order_type == "MKT") {
    return true;
  }
  if (order.order_type == "LMT") {
    return limit_reached(order, buy, market);
  }
  if (is_stop(order.order_type)) {
    if (!order.aux_price || !stop_reached(*order.aux_price, buy, market)) {
      return false;
    }
    // A stop-limit order needs both conditions at the same price: a buy with stop 50 and limit 51
    // executes at 50.5 but not at 52.
    return order.order_type == "STP" || limit_reached(order, buy, market);
  }
  if (order.order_type == "TRAIL") {
    const double distance = order.trailing_percent ? market * *order.trailing_percent / 100
                                                   : order.aux_price.value_or(0);
    const double trailed = buy ? market + distance : market - distance;
    const double stop = order.trail_stop_price.value_or(trailed);
    // The stop moves only in the order's favour. For a sell trailing by 5 percent, a market of 100
    // sets the stop at 95 and 110 raises it to 104.5; at 104 the new distance gives 98.8, the stop
    // stays at 104.5, and the order triggers.
    order.trail_stop_price = buy ? std::min(stop, trailed) : std::max(stop, trailed);
    return stop_reached(*order.trail_stop_price, buy, market);
  }
  return false;
}

void GatewaySession::work_orders(const std::string& symbol) {
  const GatewayListedContract* listed = listed_contract(symbol);
  const std::optional<double> market = current_price(symbol);
  if (listed == nullptr || !market) {
    return;
  }
  // One execution per order and price: a partial fill leaves the rest
  // working until the market moves.
  std::set<int> executed;
  // The scan starts again after each fill, because a fill changes the status of other orders. It
  // ends because every round adds an id to executed, and those ids are skipped.
  bool changed = true;
  while (changed) {
    changed = false;
    for (auto& [id, order] : orders_) {
      if (order.contract.symbol != symbol || order.held || order.what_if || !is_working(order) ||
          executed.count(id) != 0 || waits_for_parent(order) || !reaches(order, *market)) {
        continue;
      }
      executed.insert(id);
      fill(order, *listed, *market);
      // The fill may have cancelled or released other orders.
      changed = true;
      break;
    }
  }
}

void GatewaySession::walk_price_path(const std::string& symbol) {
  const GatewayListedContract* listed = listed_contract(symbol);
  // The insert succeeds once per symbol, so later orders do not replay the path and work at the
  // price it ended on.
  if (listed == nullptr || !walked_.insert(symbol).second) {
    return;
  }
  for (const double price : listed->price_path) {
    prices_[symbol] = price;
    work_orders(symbol);
  }
}

void GatewaySession::fill(GatewayOrder& order, const GatewayListedContract& listed, double market) {
  const double open = order.quantity - order.filled;
  // The contract's fill quantity caps each execution. An order for 100 with a cap of 40 needs
  // three prices: 40, 40, then 20.
  const double shares = std::min(open, listed.fill_quantity.value_or(open));
  GatewayFill fill;
  fill.exec_id = fmt::format("0000e1a7.{:08x}.01.01", ++fills_);
  fill.time = current_execution_time();
  fill.shares = shares;
  fill.price = market;
  fill.cumulative = order.filled + shares;
  fill.average_price = market;
  send(execution_message(server_version_, order, fill));
  send(commission_report_message(fill.exec_id, shared_->scenario.commission_per_fill,
                                 order.contract.currency));
  order.filled += shares;
  order.average_fill_price = market;
  order.last_fill_price = market;
  // A partial fill returns here, so OCA partners and children are untouched until the order is
  // complete.
  if (order.filled < order.quantity) {
    send(order_status_message(order));
    return;
  }
  order.status = "Filled";
  send(open_order_message(server_version_, order));
  send(order_status_message(order));
  for (auto& [id, other] : orders_) {
    if (id == order.order_id || !is_working(other) || other.held) {
      continue;
    }
    // The shared OCA group is tested first, so an order that is both partner and child is
    // cancelled, not released.
    if (!order.oca_group.empty() && other.oca_group == order.oca_group) {
      other.status = "Cancelled";
      send(order_status_message(other));
    } else if (other.parent_id == order.order_id) {
      other.status = "Submitted";
      send(order_status_message(other));
    }
  }
}

}  // namespace quorvane::sandbox::tws
