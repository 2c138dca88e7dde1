// Sends the order and contract requests through our TWS API library, with
// the connector's stock contract, for the conformance test to hold their
// bytes against those of @stoqey/ib for the same inputs. Prints what it
// decoded of the answers as one JSON object.
//
// Usage: tws_conformance_requests HOST:PORT CLIENT_ID

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "ibkr/order_mapping.hpp"
#include "ibkr/ticket_orders.hpp"
#include "tws/client.hpp"

namespace {

using nlohmann::json;

using quorvane::ibkr::stock_contract;

// Fills in what each ticket below needs; the caller adds the prices its order type calls for, and
// the rest keep their defaults.
quorvane::OrderTicket ticket(const std::string& symbol, const std::string& side, double quantity,
                             const std::string& type, const std::string& tif) {
  quorvane::OrderTicket made;
  made.symbol = symbol;
  made.side = side;
  made.quantity = quantity;
  made.order_type = type;
  made.time_in_force = tif;
  return made;
}

// A stop, a stop-limit, a trailing stop by amount, one by percent with its
// first stop price, and a limit entry with both exits; none of them is
// marketable at the scenario's prices.
std::vector<quorvane::OrderTicket> typed_tickets() {
  std::vector<quorvane::OrderTicket> tickets;
  tickets.push_back(ticket("AAPL", "SELL", 2, "STOP", "DAY"));
  // back() is the ticket just pushed, so its prices have to be set before the next push_back.
  tickets.back().stop_price = 150.25;
  tickets.push_back(ticket("MSFT", "BUY", 4, "STOP_LIMIT", "GTC"));
  tickets.back().stop_price = 420.5;
  tickets.back().limit_price = 421;
  tickets.push_back(ticket("AAPL", "SELL", 6, "TRAIL", "DAY"));
  tickets.back().trail_amount = 1.5;
  tickets.push_back(ticket("AAPL", "SELL", 7, "TRAIL", "GTC"));
  tickets.back().trail_percent = 2.5;
  tickets.back().stop_price = 160;
  tickets.push_back(ticket("AAPL", "BUY", 10, "LIMIT", "DAY"));
  tickets.back().limit_price = 150;
  // The exits lie on either side of the 150 entry, one at 190 and one at 140.
  tickets.back().exits = {190.0, 140.0};
  return tickets;
}

// A market order passes std::nullopt as its limit, which leaves lmtPrice unset rather than zero.
tws::Order order(const std::string& action, double quantity, const std::string& type,
                 std::optional<double> limit, const std::string& tif, const std::string& account) {
  tws::Order o;
  o.action = action;
  o.totalQuantity = quantity;
  o.orderType = type;
  o.lmtPrice = limit;
  o.tif = tif;
  o.account = account;
  return o;
}

// A missing number becomes null, so the comparison can tell it from a real 0.
json optional_number(const std::optional<double>& value) {
  return value ? json(*value) : json(nullptr);
}

// A ticker's items until its last-trade time has come (the gateway's first
// ticks end with it), as JSON.
json ticks_of(tws::Subscription<tws::MarketDataItem>& ticker) {
  json items = json::array();
  // The five seconds bound each wait, not the whole loop: a ticker that falls silent ends it with
  // whatever has come so far.
  while (auto item = ticker.take_for(std::chrono::seconds(5))) {
    // The chain has no final else, so an item of any other kind adds nothing to the output.
    if (const auto* price = std::get_if<tws::TickPrice>(&*item)) {
      items.push_back({{"type", price->tickType},
                       {"price", optional_number(price->price)},
                       {"size", optional_number(price->size)}});
    } else if (const auto* size = std::get_if<tws::TickSize>(&*item)) {
      items.push_back({{"type", size->tickType}, {"size", optional_number(size->size)}});
    } else if (const auto* text = std::get_if<tws::TickString>(&*item)) {
      items.push_back({{"type", text->tickType}, {"value", text->value}});
      // Leaves the subscription open; main releases it once both tickers have been read.
      break;
    } else if (const auto* kind = std::get_if<tws::MarketDataType>(&*item)) {
      items.push_back({{"market_data_type", kind->marketDataType}});
    } else if (const auto* notice = std::get_if<tws::Notice>(&*item)) {
      items.push_back({{"notice", notice->code}});
    } else if (const auto* params = std::get_if<tws::TickReqParams>(&*item)) {
      items.push_back({{"min_tick", optional_number(params->minTick)}});
    }
  }
  return items;
}

// Errors go to stderr, which leaves stdout to the JSON. The result is the exit status, so main can
// return the call directly.
int fail(const std::string& what, const tws::Error& error) {
  std::fprintf(stderr, "%s: %s\n", what.c_str(), error.text().c_str());
  return 1;
}

}  // namespace

// Runs one fixed scenario in which each step waits for its answer before the next begins, except
// where two requests are sent as a pair. Wrong usage exits with 2 and a failed step with 1. The
// JSON is gathered in out and printed at the very end, so such a run leaves stdout empty.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tws_conformance_requests HOST:PORT CLIENT_ID\n");
    return 2;
  }
  auto client = tws::Client::connect(argv[1], std::atoi(argv[2]));
  if (!client) {
    return fail("connect", client.error());
  }
  auto accounts = client->managed_accounts();
  if (!accounts || accounts->empty()) {
    std::fprintf(stderr, "no managed accounts\n");
    return 1;
  }
  // Refers into accounts, which lives until main returns. This first account is used for the
  // orders, the execution filter and the P&L.
  const std::string& account = accounts->front();
  json out;

  // The ids are taken separately from the orders because they are needed again: both are printed,
  // and the limit order is cancelled by its id further down.
  const int market_id = client->next_order_id();
  auto market = client->place_order(market_id, stock_contract("AAPL"),
                                    order("BUY", 10, "MKT", std::nullopt, "DAY", account));
  const int limit_id = client->next_order_id();
  auto limit = client->place_order(limit_id, stock_contract("MSFT"),
                                   order("SELL", 5, "LMT", 411.25, "GTC", account));
  // Both orders are sent before either is checked. If the market order went through, the failure
  // must be the limit order's; if both failed, the market order's error is shown.
  if (!market || !limit) {
    return fail("place", market ? limit.error() : market.error());
  }
  // Two plain numbers in braces make a JSON array, whereas the pairs that begin with a string, as
  // in the preview below, make an object.
  out["placed"] = {market_id, limit_id};

  // A preview takes an order id of its own, so it uses up a number just as a placed order does.
  const int preview_id = client->next_order_id();
  auto preview = client->preview_order(preview_id, stock_contract("AAPL"),
                                       order("BUY", 3, "LMT", 150.5, "DAY", account));
  if (!preview) {
    return fail("what-if", preview.error());
  }
  out["preview"] = {{"init_margin_before", optional_number(preview->initMarginBefore)},
                    {"init_margin_after", optional_number(preview->initMarginAfter)},
                    {"maint_margin_change", optional_number(preview->maintMarginChange)},
                    {"equity_with_loan_after", optional_number(preview->equityWithLoanAfter)},
                    {"commission", optional_number(preview->commission)},
                    {"max_commission", optional_number(preview->maxCommission)},
                    {"commission_currency", preview->commissionCurrency}};

  auto cancel = client->cancel_order(limit_id);
  if (!cancel) {
    return fail("cancel", cancel.error());
  }
  std::string cancel_status;
  // Reads until the updates end and keeps the last status, since the order may pass through others
  // first. Updates of other kinds are skipped, and with no status at all the text stays empty.
  while (auto update = cancel->take()) {
    if (const auto* status = std::get_if<tws::OrderStatus>(&*update)) {
      cancel_status = status->status;
    }
  }
  out["cancel_status"] = cancel_status;

  auto details = client->contract_details(stock_contract("AAPL"));
  if (!details) {
    return fail("contract details", details.error());
  }
  // Made an array from the start, so that no results print as [] and not as null.
  json listed = json::array();
  while (auto item = details->take()) {
    listed.push_back({{"con_id", item->contract.conId},
                      {"long_name", item->longName},
                      {"trading_hours", item->tradingHours}});
  }
  // The loop above ends when take yields nothing, which does not tell a finished list from a
  // broken one; error() does.
  if (auto error = details->error()) {
    return fail("contract details", *error);
  }
  out["details"] = listed;

  auto symbols = client->matching_symbols("app");
  if (!symbols) {
    return fail("matching symbols", symbols.error());
  }
  json found = json::array();
  // The matches come as one complete list, so there is no stream to drain and no later error to
  // ask for.
  for (const tws::ContractDescription& item : *symbols) {
    found.push_back({{"symbol", item.contract.symbol},
                     {"sec_type", item.contract.secType},
                     {"description", item.contract.description}});
  }
  out["symbols"] = found;

  // Sent before the two market data requests below, so that the kind of data is chosen by the time
  // they are made.
  if (auto asked = client->market_data_type(tws::MarketDataKind::Delayed); !asked) {
    return fail("market data type", asked.error());
  }
  auto live = client->market_data(stock_contract("AAPL"));
  auto delayed = client->market_data(stock_contract("MSFT"));
  // Both tickers are open before either is read, and if both failed the first one's error is
  // shown.
  if (!live || !delayed) {
    return fail("market data", live ? delayed.error() : live.error());
  }
  // Items in a braced list are evaluated from left to right, so AAPL is read to its end before
  // MSFT.
  out["ticks"] = {{"AAPL", ticks_of(*live)}, {"MSFT", ticks_of(*delayed)}};
  live->release();
  delayed->release();

  auto completed = client->completed_orders();
  if (!completed) {
    return fail("completed orders", completed.error());
  }
  json finished = json::array();
  while (auto item = completed->take()) {
    finished.push_back({{"symbol", item->contract.symbol},
                        {"status", item->orderState.status},
                        {"filled", optional_number(item->filledQuantity)},
                        {"perm_id", item->order.permId},
                        {"completed_time", item->completedTime}});
  }
  if (auto error = completed->error()) {
    return fail("completed orders", *error);
  }
  out["completed"] = finished;

  tws::ExecutionFilter filter;
  // The account is the one condition set; the other filter fields keep their defaults.
  filter.acctCode = account;
  auto executions = client->executions(filter);
  if (!executions) {
    return fail("executions", executions.error());
  }
  json fills = json::array();
  // Executions and commission reports arrive in one stream and go into one array in that order.
  // Their keys tell them apart: exec_id for the one, commission for the other.
  while (auto item = executions->take()) {
    if (const auto* e = std::get_if<tws::ExecutionDetails>(&*item)) {
      fills.push_back({{"exec_id", e->execution.execId},
                       {"shares", optional_number(e->execution.shares)},
                       {"price", e->execution.price}});
    } else if (const auto* c = std::get_if<tws::CommissionReport>(&*item)) {
      fills.push_back(
          {{"commission", c->commission}, {"realized", optional_number(c->realizedPNL)}});
    }
  }
  if (auto error = executions->error()) {
    return fail("executions", *error);
  }
  out["executions"] = fills;

  auto position_pnl = client->pnl_single(account, 265598);
  if (!position_pnl) {
    return fail("single P&L", position_pnl.error());
  }
  // One update is enough. If none comes within five seconds, the pnl_single key is left out and
  // the run goes on.
  if (auto update = position_pnl->take_for(std::chrono::seconds(5))) {
    out["pnl_single"] = {{"pos", optional_number(update->pos)},
                         {"value", optional_number(update->value)}};
  }
  position_pnl->release();

  // The orders of each ticket as the connector builds and numbers them.
  for (const quorvane::OrderTicket& typed : typed_tickets()) {
    auto orders = quorvane::ibkr::orders_for_ticket(typed, account);
    if (!orders) {
      std::fprintf(stderr, "ticket: %s\n", orders.error().display().c_str());
      return 1;
    }
    const int first_id = client->next_order_id();
    // Takes one id for each order of the ticket. The loop starts at 1 because first_id already
    // covers the first: an entry with two exits makes three orders and so two more calls. The ids
    // returned here are dropped, since number_orders counts from first_id.
    for (std::size_t i = 1; i < orders->size(); ++i) {
      client->next_order_id();
    }
    // Has to come before placing, because each order is sent under the orderId it holds by then.
    quorvane::ibkr::number_orders(*orders, first_id);
    for (const tws::Order& typed_order : *orders) {
      auto placed =
          client->place_order(typed_order.orderId, stock_contract(typed.symbol), typed_order);
      if (!placed) {
        // The first order that is refused ends the run, though earlier ones of the same ticket
        // have already been sent.
        return fail("place", placed.error());
      }
    }
  }
  std::printf("%s\n", out.dump().c_str());
  return 0;
}
