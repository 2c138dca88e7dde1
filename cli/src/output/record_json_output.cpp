/*
 * Turns the broker records into JSON objects and writes a finished document as one line. nlohmann
 * picks each to_json overload by argument type, so a record held inside another, such as a leg in
 * an order, is converted by its own overload. Members that may be absent go through value_or_null
 * and JSON text through raw_json. The object sorts its keys, so the order in which members are
 * listed below does not show in the output.
 */
#include "output/record_json_output.hpp"

#include <optional>

#include "models/json_or_null.hpp"
#include "text/terminal_text.hpp"

namespace quorvane {

namespace {

using nlohmann::json;

// Fixes the target type, so that the calls below pass only the value. A key whose value is absent
// stays in the object with null instead of disappearing.
template <typename T>
json value_or_null(const T& value) {
  return json_or_null<json>(value);
}

// Wraps a plain double in a filled optional, so that it passes through the same conversion as the
// numbers that may be absent.
json number_or_null(double value) {
  return value_or_null(std::optional<double>(value));
}

// The raw text is JSON the platform sent; should it not parse after all, it
// is kept as a string rather than lost.
json raw_json(const std::optional<RawJson>& raw) {
  // Absent text gives null, the same output as for text that is itself the JSON word null.
  if (!raw) {
    return nullptr;
  }
  // The last argument turns exceptions off, so a syntax error yields a discarded value instead of
  // throwing. The text {"a":1} is embedded as an object, while the cut-off {"a": becomes a string
  // of those characters.
  json parsed = json::parse(raw->text, nullptr, false);
  return parsed.is_discarded() ? json(raw->text) : parsed;
}

}  // namespace

// The braces become an object only because each entry is a pair that starts with a string; an
// entry of another shape would make nlohmann build an array. The same holds for the overloads
// below.
void to_json(json& out, const OrderLeg& leg) {
  out = {
      {"instrument", value_or_null(leg.instrument)},
      {"positionEffect", value_or_null(leg.positionEffect)},
      {"price", value_or_null(leg.price)},
      {"legRatio", value_or_null(leg.legRatio)},
      {"quantity", value_or_null(leg.quantity)},
      {"filledQuantity", value_or_null(leg.filledQuantity)},
      {"remainingQuantity", value_or_null(leg.remainingQuantity)},
      {"averagePrice", value_or_null(leg.averagePrice)},
  };
}

// The listed keys are written for every order, with null for what is absent, while stopPrice may
// be missing altogether. As an ordinary string, instruments would come out quoted and escaped,
// hence raw_json.
void to_json(json& out, const Order& order) {
  out = {
      {"account", value_or_null(order.account)},
      {"orderId", value_or_null(order.orderId)},
      {"orderCode", value_or_null(order.orderCode)},
      {"version", value_or_null(order.version)},
      {"clientOrderId", value_or_null(order.clientOrderId)},
      {"actionCode", value_or_null(order.actionCode)},
      {"legCount", value_or_null(order.legCount)},
      {"type", value_or_null(order.type)},
      {"instrument", value_or_null(order.instrument)},
      {"status", value_or_null(order.status)},
      {"finalStatus", value_or_null(order.finalStatus)},
      {"side", value_or_null(order.side)},
      {"tif", value_or_null(order.tif)},
      {"legs", value_or_null(order.legs)},
      {"issueTime", value_or_null(order.issueTime)},
      {"transactionTime", value_or_null(order.transactionTime)},
      {"orderChainId", value_or_null(order.orderChainId)},
      {"quantity", value_or_null(order.quantity)},
      {"limitPrice", value_or_null(order.limitPrice)},
      {"averagePrice", value_or_null(order.averagePrice)},
      {"filledQuantity", value_or_null(order.filledQuantity)},
      {"remainingQuantity", value_or_null(order.remainingQuantity)},
      {"timeInForce", value_or_null(order.timeInForce)},
      {"instruments", raw_json(order.instruments)},
      {"createdTime", value_or_null(order.createdTime)},
      {"modifiedTime", value_or_null(order.modifiedTime)},
      {"lastFillTime", value_or_null(order.lastFillTime)},
  };
  // Only where the broker told it, so that other orders read as before.
  if (order.stopPrice) {
    out["stopPrice"] = *order.stopPrice;
  }
}

void to_json(json& out, const PositionKey& key) {
  out = {
      {"instrumentId", value_or_null(key.instrumentId)},
      {"positionCode", value_or_null(key.positionCode)},
  };
}

// takeProfit and stopLoss hold JSON text, so each can come out as whatever that text parses to, or
// as a string when it does not parse.
void to_json(json& out, const Position& position) {
  out = {
      {"uid", value_or_null(position.uid)},
      {"accountId", value_or_null(position.accountId)},
      {"positionKey", value_or_null(position.positionKey)},
      {"quantity", value_or_null(position.quantity)},
      {"cost", value_or_null(position.cost)},
      {"costBasis", value_or_null(position.costBasis)},
      {"openCost", value_or_null(position.openCost)},
      {"marginRate", value_or_null(position.marginRate)},
      {"time", value_or_null(position.time)},
      {"modifiedTime", value_or_null(position.modifiedTime)},
      {"userLogin", value_or_null(position.userLogin)},
      {"takeProfit", raw_json(position.takeProfit)},
      {"stopLoss", raw_json(position.stopLoss)},
      {"symbol", value_or_null(position.symbol)},
  };
}

void to_json(json& out, const Instrument& instrument) {
  out = {
      {"id", value_or_null(instrument.id)},
      {"symbol", value_or_null(instrument.symbol)},
      {"description", value_or_null(instrument.description)},
      {"type", value_or_null(instrument.type)},
      {"subtype", value_or_null(instrument.subtype)},
      {"currency", value_or_null(instrument.currency)},
      {"currencyPrecision", value_or_null(instrument.currencyPrecision)},
      {"precision", value_or_null(instrument.precision)},
      {"pipsSize", value_or_null(instrument.pipsSize)},
      {"quantityIncrement", value_or_null(instrument.quantityIncrement)},
      {"quantityPrecision", value_or_null(instrument.quantityPrecision)},
      {"priceIncrement", value_or_null(instrument.priceIncrement)},
      {"lotSize", value_or_null(instrument.lotSize)},
      {"multiplier", value_or_null(instrument.multiplier)},
      {"open", value_or_null(instrument.open)},
      {"tradingHours", value_or_null(instrument.tradingHours)},
      {"additionalFields", value_or_null(instrument.additionalFields)},
  };
}

void to_json(json& out, const AccountMetrics& metrics) {
  out = {
      {"availableFunds", value_or_null(metrics.availableFunds)},
      {"openPl", value_or_null(metrics.openPl)},
      {"equity", value_or_null(metrics.equity)},
      {"initialMargin", value_or_null(metrics.initialMargin)},
      {"maintenanceMargin", value_or_null(metrics.maintenanceMargin)},
      {"netLiquidation", value_or_null(metrics.netLiquidation)},
      {"cashWithoutLoan", value_or_null(metrics.cashWithoutLoan)},
      {"stockBuyingPower", value_or_null(metrics.stockBuyingPower)},
      {"settledFunds", value_or_null(metrics.settledFunds)},
      {"dayClosedPl", value_or_null(metrics.dayClosedPl)},
      {"dayNetPl", value_or_null(metrics.dayNetPl)},
      {"dayOpenPl", value_or_null(metrics.dayOpenPl)},
  };
}

void to_json(json& out, const Account& account) {
  out = {
      {"id", account.id},
      {"name", value_or_null(account.name)},
      {"cash_type", value_or_null(account.cash_type)},
      {"trade_asset_types", value_or_null(account.trade_asset_types)},
      {"currency", value_or_null(account.currency)},
      {"paper_money", value_or_null(account.paper_money)},
  };
}

// Five keys are written for every quote and six more only when present. After sorting, a full
// quote starts with ask, ask_size, bid, bid_size.
void to_json(json& out, const Quote& quote) {
  out = {
      {"bid", value_or_null(quote.bid)},
      {"ask", value_or_null(quote.ask)},
      {"last", value_or_null(quote.last)},
      {"time", value_or_null(quote.time)},
      {"symbol", quote.symbol},
  };
  // Written where the broker gave them, so that a quote from a broker that
  // has none keeps its shape.
  const auto add_present = [&out](const char* key, const auto& value) {
    // This tests for presence, not for the value: a volume of 0 or a delayed of false is still
    // written.
    if (value) {
      out[key] = *value;
    }
  };
  add_present("bid_size", quote.bid_size);
  add_present("ask_size", quote.ask_size);
  add_present("last_size", quote.last_size);
  add_present("volume", quote.volume);
  add_present("previous_close", quote.previous_close);
  add_present("delayed", quote.delayed);
}

void to_json(json& out, const Fill& fill) {
  out = {
      {"exec_id", fill.exec_id},
      {"order_id", fill.order_id},
      {"account", fill.account},
      {"symbol", fill.symbol},
      {"side", fill.side},
      {"quantity", value_or_null(fill.quantity)},
      {"price", value_or_null(fill.price)},
      {"commission", value_or_null(fill.commission)},
      {"commission_currency", fill.commission_currency},
      {"realized_pnl", value_or_null(fill.realized_pnl)},
      {"time", value_or_null(fill.time)},
  };
}

void to_json(json& out, const SymbolMatch& match) {
  out = {
      {"id", value_or_null(match.id)},
      {"name", value_or_null(match.name)},
      {"description", value_or_null(match.description)},
      {"type", value_or_null(match.type)},
  };
}

// The two prices have no absent state of their own, so they need number_or_null; value_or_null
// serves the optional members elsewhere.
void to_json(json& out, const ShortLocateOffer& offer) {
  out = {
      {"expires_at", offer.expires_at},
      {"quantity", offer.quantity},
      {"price_per_share", number_or_null(offer.price_per_share)},
      {"total_cost", number_or_null(offer.total_cost)},
  };
}

// The status goes out as its name, which keeps the enumeration's numbers out of the format.
// Without an offer that key is null.
void to_json(json& out, const ShortLocate& locate) {
  out = {
      {"id", locate.id},
      {"symbol", locate.symbol},
      {"destination", locate.destination},
      {"created_at", locate.created_at},
      {"offer", value_or_null(locate.offer)},
      {"requested_quantity", locate.requested_quantity},
      {"status", short_locate_status_name(locate.status)},
  };
}

// An indent of -1 keeps the document on one line, false leaves non-ASCII characters as UTF-8, and
// the replace handler stops dump from throwing on invalid bytes. Controls are escaped in the
// dumped text, because backslashes added before would be escaped again by dump.
void write_json_document(const json& document, std::ostream& out) {
  out << escape_json_controls(document.dump(-1, ' ', false, json::error_handler_t::replace))
      << '\n';
}

}  // namespace quorvane
