/*
 * Turns one broker event and its time into timestamped text lines or into one JSON object.
 * std::visit picks the overload for the kind of event: Lines collects text in its own vector,
 * Document returns the object. Each visitor must accept every kind in the BrokerEvent variant, so
 * a new kind needs an overload in both. Idle stands apart: it yields no lines and a null document.
 */
#include "output/event_lines.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <variant>

#include "orders/order_output.hpp"
#include "output/record_json_output.hpp"

namespace quorvane {

namespace {

// Milliseconds since the epoch as UTC text with three decimals: 1500 gives
// 1970-01-01T00:00:01.500Z.
std::string time_text(std::int64_t time_ms) {
  // Integer division rounds toward zero, so a time before the epoch with a part of a second needs
  // one second less. For -1500 the quotient is -1 and the remainder -500: the second becomes -2
  // and the milliseconds 500, giving 23:59:58.500 on the day before.
  const std::chrono::sys_seconds seconds{
      std::chrono::seconds(time_ms / 1000 - (time_ms % 1000 < 0 ? 1 : 0))};
  return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:03}Z", seconds, (time_ms % 1000 + 1000) % 1000);
}

// Tells an absent price from a zero one: only the absent one becomes "?".
std::string figure(std::optional<double> value) {
  return value ? price_text(*value) : "?";
}

std::string joined(const std::vector<std::string>& texts) {
  return texts.empty() ? "none" : fmt::format("{}", fmt::join(texts, ", "));
}

// A visitor with state: the time is set before the visit, and the overloads append to lines.
struct Lines {
  std::string time;
  std::vector<std::string> lines;

  // Lines of one event share its time, so an event with three orders gives three lines with the
  // same stamp.
  void add(const std::string& text) { lines.push_back(time + " " + text); }

  void operator()(const event::Accounts& accounts) {
    std::vector<std::string> ids;
    for (const Account& account : accounts.accounts) {
      ids.push_back(account.id);
    }
    add(fmt::format("accounts {} current {}", joined(ids),
                    accounts.current ? accounts.current->id : "none"));
  }
  void operator()(const event::AccountSwitched& switched) {
    add("account switched to " + switched.account_id);
  }
  void operator()(const event::AccountMetrics& metrics) {
    const AccountMetrics& m = metrics.metrics;
    add(fmt::format("metrics equity {} cash {} available {} open P&L {} day P&L {}",
                    amount_text(m.equity), amount_text(m.cashWithoutLoan),
                    amount_text(m.availableFunds), amount_text(m.openPl), amount_text(m.dayNetPl)));
  }
  void operator()(const event::Orders& orders) {
    // An empty list still gets a line, so the reader can tell an event without orders from no
    // event at all. Positions are handled alike.
    if (orders.orders.empty()) {
      add("orders none");
    }
    for (const Order& order : orders.orders) {
      // A missing filled quantity is printed as zero, while a missing id or status shows as "?".
      add(fmt::format("order {} {} {} filled {}", std::string(order.orderId.value_or("?")),
                      order_description(order), std::string(order.status.value_or("?")),
                      quantity_text(order.filledQuantity.value_or(0))));
    }
  }
  void operator()(const event::Positions& positions) {
    if (positions.positions.empty()) {
      add("positions none");
    }
    for (const Position& position : positions.positions) {
      // The figure after avg is the cost basis, "?" if absent; a missing quantity counts as zero.
      add(fmt::format("position {} {} avg {}", std::string(position.symbol.value_or("?")),
                      quantity_text(position.quantity.value_or(0)), figure(position.costBasis)));
    }
  }
  void operator()(const event::Instruments& instruments) {
    std::vector<std::string> symbols;
    for (const Instrument& instrument : instruments.instruments) {
      symbols.push_back(std::string(instrument.symbol.value_or("?")));
    }
    add("instruments " + joined(symbols));
  }
  void operator()(const event::PriceUpdate& update) {
    const Quote& quote = update.quote;
    add(fmt::format("quote {} bid {} ask {} last {}", quote.symbol, figure(quote.bid),
                    figure(quote.ask), figure(quote.last)));
  }
  void operator()(const event::ShortLocateDestinations& destinations) {
    add("locate destinations " + joined(destinations.destinations));
  }
  void operator()(const event::ShortLocateUpdate& update) {
    add(fmt::format("locate {} {} {}", update.locate.id, update.locate.symbol,
                    short_locate_status_name(update.locate.status)));
  }
  void operator()(const event::DefaultRoutes& routes) {
    // Only the number of routes is given in text; the JSON form carries the routes themselves.
    add(fmt::format("default routes for {} accounts", routes.routes.size()));
  }
  void operator()(const event::Idle&) {}
};

// The JSON counterpart of Lines, without state. It embeds whole records where the text picks a few
// fields.
struct Document {
  nlohmann::json operator()(const event::Accounts& accounts) const {
    // The JSON library makes an object of a brace list only if each element is a pair that starts
    // with a string; one element of another shape would turn the whole into an array. The current
    // key stays, as null, when no account is current.
    return {{"event", "accounts"},
            {"accounts", accounts.accounts},
            {"current", accounts.current ? nlohmann::json(*accounts.current) : nullptr}};
  }
  nlohmann::json operator()(const event::AccountSwitched& switched) const {
    return {{"event", "account_switched"}, {"account", switched.account_id}};
  }
  nlohmann::json operator()(const event::AccountMetrics& metrics) const {
    return {{"event", "metrics"}, {"account", metrics.account_id}, {"metrics", metrics.metrics}};
  }
  nlohmann::json operator()(const event::Orders& orders) const {
    return {{"event", "orders"}, {"account", orders.account_id}, {"orders", orders.orders}};
  }
  nlohmann::json operator()(const event::Positions& positions) const {
    return {{"event", "positions"},
            {"account", positions.account_id},
            {"positions", positions.positions}};
  }
  nlohmann::json operator()(const event::Instruments& instruments) const {
    return {{"event", "instruments"}, {"instruments", instruments.instruments}};
  }
  nlohmann::json operator()(const event::PriceUpdate& update) const {
    return {{"event", "quote"}, {"quote", update.quote}};
  }
  nlohmann::json operator()(const event::ShortLocateDestinations& destinations) const {
    return {{"event", "locate_destinations"}, {"destinations", destinations.destinations}};
  }
  nlohmann::json operator()(const event::ShortLocateUpdate& update) const {
    return {{"event", "locate"}, {"locate", update.locate}};
  }
  nlohmann::json operator()(const event::DefaultRoutes& routes) const {
    return {{"event", "default_routes"}, {"routes", routes.routes}};
  }
  // Null marks an event without a document; event_json tests for it and callers receive it
  // unchanged.
  nlohmann::json operator()(const event::Idle&) const { return nullptr; }
};

}  // namespace

std::vector<std::string> event_lines(const BrokerEvent& event, std::int64_t time_ms) {
  Lines lines{time_text(time_ms), {}};
  // The visitor is passed as a named object, not a temporary, because the lines it gathers are
  // read from it afterwards.
  std::visit(lines, event);
  return lines.lines;
}

nlohmann::json event_json(const BrokerEvent& event, std::int64_t time_ms) {
  nlohmann::json document = std::visit(Document{}, event);
  // Indexing a null value by key would make it an object, so without this check an Idle event
  // would come out as a document holding only a time.
  if (!document.is_null()) {
    document["time"] = time_text(time_ms);
  }
  return document;
}

}  // namespace quorvane
