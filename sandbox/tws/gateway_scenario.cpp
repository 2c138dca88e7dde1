/*
 * Turns the "tws" object of a scenario document into a Scenario: parse_scenario calls parse, which
 * hands nested objects to small readers. Keys are checked before fields are read, and values are
 * then copied over the defaults the records already hold; required fields are fetched with at,
 * which throws when they are absent. Failures travel as exceptions, ScenarioError from the checks
 * here and json::exception from the library, and parse_scenario turns both into a config error, so
 * a caller gets a whole Scenario or none. Nothing is kept between calls, but times of day are
 * dated at parsing, so the same document read on another day gives other dates.
 */
#include "tws/gateway_scenario.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

#include "time/new_york_day.hpp"

namespace quorvane::sandbox::tws {
namespace {

using nlohmann::json;

// Thrown for a value that is valid JSON but not acceptable in a scenario. It stays inside this
// file: parse_scenario catches it and passes its text on, so the message has to make sense to
// whoever wrote the scenario.
struct ScenarioError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A misspelt key would otherwise leave a default in place without a word.
void require_keys(const json& object, std::string_view where,
                  const std::vector<std::string_view>& known) {
  // Needed before the field readers run: contains answers false on anything but an object, so an
  // array or a number here would otherwise pass for an object with nothing set.
  if (!object.is_object()) {
    throw ScenarioError(fmt::format("{} must be an object", where));
  }
  // The text in `where` opens the message, so a position with the key "acount" gives: a position
  // has an unknown key "acount". The first unknown key ends the parse.
  for (const auto& [key, value] : object.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      throw ScenarioError(fmt::format("{} has an unknown key \"{}\"", where, key));
    }
  }
}

// For fields that may be left out: without the key, `out` keeps what it held, which is how the
// defaults in the record definitions take effect. A present value of the wrong type throws
// json::type_error, and null counts as a wrong type for the strings, numbers and lists read here.
template <typename T>
void read_value(const json& object, const char* key, T& out) {
  if (object.contains(key)) {
    object.at(key).get_to(out);
  }
}

// Differs from read_value in that null means the same as a missing key, so a scenario can write
// "limit_price": null for an order without a limit. A written 0 is kept as a value, distinct from
// absent.
void read_optional(const json& object, const char* key, std::optional<double>& out) {
  if (object.contains(key) && !object.at(key).is_null()) {
    out = object.at(key).get<double>();
  }
}

// Summary values are text on the wire; numbers in the file are taken as written.
std::string read_value_text(const json& value) {
  // dump would put quotes around a string, so strings are taken out directly. The number 2500
  // becomes the text "2500", while the string "2500.00" keeps its two decimals.
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// Contract fields lie flat beside the other keys of a position, order or execution, not in an
// object of their own. The key check is therefore left to the caller, whose list has to include
// the contract keys. None of the fields is required here.
GatewayContract read_contract(const json& object) {
  GatewayContract contract;
  read_value(object, "con_id", contract.con_id);
  read_value(object, "symbol", contract.symbol);
  read_value(object, "sec_type", contract.sec_type);
  read_value(object, "exchange", contract.exchange);
  read_value(object, "currency", contract.currency);
  read_value(object, "local_symbol", contract.local_symbol);
  read_value(object, "trading_class", contract.trading_class);
  // Runs after both names are read, so a scenario that gives just "symbol": "ABC" also gets "ABC"
  // as its local symbol, and an explicitly empty local_symbol is filled in the same way.
  if (contract.local_symbol.empty()) {
    contract.local_symbol = contract.symbol;
  }
  return contract;
}

// Has to match the keys read_contract reads: a key added there but not here is refused by
// require_keys before it can be read. The array size must be changed along with the list.
constexpr std::array<std::string_view, 7> kContractKeys = {
    "con_id", "symbol", "sec_type", "exchange", "currency", "local_symbol", "trading_class"};

// The views point at the characters they are given without copying them. The callers pass string
// literals, which live as long as the program, so the returned vector may outlive the initializer
// list.
std::vector<std::string_view> with_contract_keys(std::initializer_list<std::string_view> keys) {
  std::vector<std::string_view> all(keys);
  all.insert(all.end(), kContractKeys.begin(), kContractKeys.end());
  return all;
}

GatewayPosition read_position(const json& object) {
  require_keys(object, "a position", with_contract_keys({"account", "position", "average_cost"}));
  GatewayPosition position;
  position.contract = read_contract(object);
  // Account and position have no sensible default, so at makes them required and throws
  // json::out_of_range when one is missing. The average cost may be left out and is then 0.
  object.at("account").get_to(position.account);
  object.at("position").get_to(position.position);
  read_value(object, "average_cost", position.average_cost);
  return position;
}

// Shared by the account summary and the ledger, which have the same shape; `where` tells them
// apart in an error message. Currency is optional and stays empty when not given.
GatewaySummaryValue read_summary_value(const json& object, std::string_view where) {
  require_keys(object, where, {"account", "tag", "value", "currency"});
  GatewaySummaryValue value;
  object.at("account").get_to(value.account);
  object.at("tag").get_to(value.tag);
  value.value = read_value_text(object.at("value"));
  read_value(object, "currency", value.currency);
  return value;
}

// The keys open and completed orders have in common; `more` adds those that belong to one kind.
// Fields of GatewayOrder that are not listed, such as oca_group, trail_stop_price or held, cannot
// be set from a scenario: naming one is refused as an unknown key.
std::vector<std::string_view> order_keys(std::initializer_list<std::string_view> more) {
  std::vector<std::string_view> keys = with_contract_keys(
      {"order_id", "account", "action", "quantity", "order_type", "limit_price", "aux_price", "tif",
       "status", "client_id", "perm_id", "parent_id", "order_ref", "filled", "remaining",
       "average_fill_price", "last_fill_price", "delta_neutral_order_type", "status_first"});
  keys.insert(keys.end(), more);
  return keys;
}

// The order fields of an open or completed order, its keys already checked.
GatewayOrder read_order_fields(const json& object) {
  GatewayOrder order;
  order.contract = read_contract(object);
  object.at("order_id").get_to(order.order_id);
  object.at("account").get_to(order.account);
  read_value(object, "action", order.action);
  object.at("quantity").get_to(order.quantity);
  read_value(object, "order_type", order.order_type);
  read_optional(object, "limit_price", order.limit_price);
  read_optional(object, "aux_price", order.aux_price);
  read_value(object, "tif", order.tif);
  read_value(object, "status", order.status);
  read_value(object, "client_id", order.client_id);
  read_value(object, "perm_id", order.perm_id);
  read_value(object, "parent_id", order.parent_id);
  read_value(object, "order_ref", order.order_ref);
  read_value(object, "filled", order.filled);
  // Kept optional so that a written 0 differs from a missing value, which stands for quantity less
  // filled: with quantity 100 and filled 40, leaving it out means 60, while writing 0 means
  // nothing remains.
  read_optional(object, "remaining", order.remaining);
  read_value(object, "average_fill_price", order.average_fill_price);
  read_value(object, "last_fill_price", order.last_fill_price);
  read_value(object, "delta_neutral_order_type", order.delta_neutral_order_type);
  read_value(object, "status_first", order.status_first);
  // Has an effect for open orders alone. A completed order that carries this key has already been
  // refused by its own key list, so the text stays empty there.
  read_value(object, "cancel_refusal", order.cancel_refusal);
  return order;
}

GatewayOrder read_order(const json& object) {
  require_keys(object, "an open order", order_keys({"cancel_refusal"}));
  return read_order_fields(object);
}

// A time of day alone ("09:45:12") falls on the current New York date, so
// that a scenario's orders and fills are always of today.
std::string on_today(const std::string& text, std::string_view zone_suffix) {
  // Tells a bare time of day by its length of eight and its two colons. Other text, a full date
  // and time or an empty string included, is returned unchanged, so a scenario can still fix a
  // date.
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') {
    return text;
  }
  // The day is asked for only when a bare time needs it, so a scenario with full dates does not
  // depend on this lookup. If it fails, the whole parse fails rather than leaving an undated time.
  auto day = current_new_york_day_window();
  if (!day) {
    throw ScenarioError(day.error().message());
  }
  std::string date = day->from_text.substr(0, 10);  // "2026-03-03"
  // TWS writes dates without dashes. With "2026-03-03" as the day, "09:45:12" and the suffix "
  // America/New_York" become "20260303 09:45:12 America/New_York"; the suffix brings its own
  // leading space.
  std::erase(date, '-');
  return date + " " + text + std::string(zone_suffix);
}

GatewayCompletedOrder read_completed_order(const json& object) {
  require_keys(object, "a completed order", order_keys({"completed_time", "completed_status"}));
  GatewayCompletedOrder completed;
  completed.order = read_order_fields(object);
  // GatewayOrder starts out as "Submitted", which does not suit an order that is no longer
  // working. The test is for the key and not for the value, so a status written in the scenario is
  // kept whatever it says.
  if (!object.contains("status")) {
    completed.order.status = "Filled";
  }
  read_value(object, "completed_time", completed.completed_time);
  completed.completed_time = on_today(completed.completed_time, " America/New_York");
  read_value(object, "completed_status", completed.completed_status);
  return completed;
}

GatewayExecution read_execution(const json& object) {
  require_keys(object, "an execution",
               with_contract_keys({"exec_id", "order_id", "client_id", "perm_id", "account", "side",
                                   "shares", "price", "cumulative", "average_price", "time",
                                   "order_ref", "commission", "realized_pnl"}));
  GatewayExecution execution;
  execution.contract = read_contract(object);
  object.at("exec_id").get_to(execution.exec_id);
  object.at("account").get_to(execution.account);
  read_value(object, "order_id", execution.order_id);
  read_value(object, "client_id", execution.client_id);
  read_value(object, "perm_id", execution.perm_id);
  read_value(object, "side", execution.side);
  object.at("shares").get_to(execution.shares);
  object.at("price").get_to(execution.price);
  // Cumulative and average_price stay 0 when left out. They are not filled in from shares and
  // price here; a user of the record has to read 0 as that substitution.
  read_value(object, "cumulative", execution.cumulative);
  read_value(object, "average_price", execution.average_price);
  read_value(object, "time", execution.time);
  execution.time = on_today(execution.time, " America/New_York");
  read_value(object, "order_ref", execution.order_ref);
  read_value(object, "commission", execution.commission);
  read_optional(object, "realized_pnl", execution.realized_pnl);
  // Checked after reading, so the default "BOT" passes when the key is missing. The comparison is
  // exact: "BUY" or "bot" is refused.
  if (execution.side != "BOT" && execution.side != "SLD") {
    throw ScenarioError("an execution's side must be \"BOT\" or \"SLD\"");
  }
  return execution;
}

MarketDataAccess read_access(const json& object) {
  // A missing key means live data, the same as the record's default. The spelling must match
  // exactly, and an unknown word is an error rather than a fall back to live, which would hide a
  // typing mistake.
  const std::string access = object.value("access", std::string("live"));
  if (access == "live") {
    return MarketDataAccess::Live;
  }
  if (access == "delayed") {
    return MarketDataAccess::Delayed;
  }
  if (access == "none") {
    return MarketDataAccess::None;
  }
  throw ScenarioError(fmt::format(
      "market data access must be \"live\", \"delayed\" or \"none\", not \"{}\"", access));
}

GatewayMarketData read_market_data(const json& object) {
  require_keys(object, "market data",
               {"symbol", "access", "bid", "ask", "last", "bid_size", "ask_size", "last_size",
                "volume", "close", "last_time"});
  GatewayMarketData data;
  object.at("symbol").get_to(data.symbol);
  data.access = read_access(object);
  read_optional(object, "bid", data.bid);
  read_optional(object, "ask", data.ask);
  read_optional(object, "last", data.last);
  read_optional(object, "bid_size", data.bid_size);
  read_optional(object, "ask_size", data.ask_size);
  read_optional(object, "last_size", data.last_size);
  read_optional(object, "volume", data.volume);
  read_optional(object, "close", data.close);
  // Read apart from the prices because read_optional handles doubles and this is a whole number of
  // seconds. Here null is not taken as absent: the conversion throws.
  if (object.contains("last_time")) {
    data.last_time = object.at("last_time").get<std::int64_t>();
  }
  return data;
}

GatewayListedContract read_listed_contract(const json& object) {
  require_keys(
      object, "a contract",
      with_contract_keys({"primary_exchange", "description", "long_name", "multiplier", "min_tick",
                          "time_zone", "trading_hours", "liquid_hours", "derivative_sec_types",
                          "last_price", "fill_quantity", "reject_reason", "price_path"}));
  GatewayListedContract listed;
  listed.contract = read_contract(object);
  // A listed contract without an exchange is given "SMART", whereas positions, orders and
  // executions leave the field empty. An exchange written as an empty string stays empty, since
  // the test is for the key.
  if (!object.contains("exchange")) {
    listed.contract.exchange = "SMART";
  }
  read_value(object, "primary_exchange", listed.primary_exchange);
  read_value(object, "description", listed.description);
  read_value(object, "long_name", listed.long_name);
  read_value(object, "multiplier", listed.multiplier);
  read_value(object, "min_tick", listed.min_tick);
  read_value(object, "time_zone", listed.time_zone);
  read_value(object, "trading_hours", listed.trading_hours);
  read_value(object, "liquid_hours", listed.liquid_hours);
  read_value(object, "derivative_sec_types", listed.derivative_sec_types);
  read_optional(object, "last_price", listed.last_price);
  read_optional(object, "fill_quantity", listed.fill_quantity);
  read_value(object, "reject_reason", listed.reject_reason);
  read_value(object, "price_path", listed.price_path);
  return listed;
}

GatewayOrderFigures read_figures(const json& object) {
  require_keys(object, "what_if",
               {"init_margin_before", "maint_margin_before", "equity_with_loan_before",
                "init_margin_change", "maint_margin_change", "equity_with_loan_change",
                "init_margin_after", "maint_margin_after", "equity_with_loan_after", "commission",
                "min_commission", "max_commission", "commission_currency", "warning_text"});
  GatewayOrderFigures figures;
  // Margin figures may be written as numbers or as text: 1250.5 and "1250.5" give the same result.
  // A key left out leaves the optional empty, which is not the same as a margin of "0".
  const auto read_text = [&object](const char* key, std::optional<std::string>& out) {
    if (object.contains(key)) {
      out = read_value_text(object.at(key));
    }
  };
  read_text("init_margin_before", figures.init_margin_before);
  read_text("maint_margin_before", figures.maint_margin_before);
  read_text("equity_with_loan_before", figures.equity_with_loan_before);
  read_text("init_margin_change", figures.init_margin_change);
  read_text("maint_margin_change", figures.maint_margin_change);
  read_text("equity_with_loan_change", figures.equity_with_loan_change);
  read_text("init_margin_after", figures.init_margin_after);
  read_text("maint_margin_after", figures.maint_margin_after);
  read_text("equity_with_loan_after", figures.equity_with_loan_after);
  read_optional(object, "commission", figures.commission);
  read_optional(object, "min_commission", figures.min_commission);
  read_optional(object, "max_commission", figures.max_commission);
  read_value(object, "commission_currency", figures.commission_currency);
  read_value(object, "warning_text", figures.warning_text);
  return figures;
}

GatewayPnL read_pnl(const json& object) {
  require_keys(object, "a P&L update", {"account", "daily", "unrealized", "realized"});
  GatewayPnL pnl;
  object.at("account").get_to(pnl.account);
  read_value(object, "daily", pnl.daily);
  read_value(object, "unrealized", pnl.unrealized);
  read_value(object, "realized", pnl.realized);
  return pnl;
}

GatewayNotice read_notice(const json& object) {
  require_keys(object, "a notice", {"code", "message"});
  // The values follow the member order of GatewayNotice, code before message, so reordering that
  // struct breaks this line. Both keys are required.
  return {object.at("code").get<int>(), object.at("message").get<std::string>()};
}

GatewayRequestError read_request_error(const json& object) {
  require_keys(object, "an error", {"request", "code", "message"});
  // The request name is taken as written and not compared with a list of known requests, so a
  // misspelt name gets through the parse.
  return {object.at("request").get<std::string>(), object.at("code").get<int>(),
          object.at("message").get<std::string>()};
}

// HandshakeFault::None has no spelling in the file: a scenario asks for a normal handshake by
// leaving the key out, and the word "none" is refused.
HandshakeFault read_handshake_fault(const std::string& text) {
  if (text == "reset") {
    return HandshakeFault::Reset;
  }
  if (text == "close") {
    return HandshakeFault::Close;
  }
  throw ScenarioError(
      fmt::format("faults.handshake must be \"reset\" or \"close\", not \"{}\"", text));
}

// As with the handshake, SilencePoint::Never cannot be written; it is what remains when
// stop_answering is left out.
SilencePoint read_silence_point(const std::string& text) {
  if (text == "handshake") {
    return SilencePoint::Handshake;
  }
  if (text == "start_api") {
    return SilencePoint::StartApi;
  }
  if (text == "requests") {
    return SilencePoint::Requests;
  }
  throw ScenarioError(fmt::format(
      "faults.stop_answering must be \"handshake\", \"start_api\" or \"requests\", not \"{}\"",
      text));
}

DropMode read_drop_mode(const std::string& text) {
  if (text == "close") {
    return DropMode::Close;
  }
  if (text == "reset") {
    return DropMode::Reset;
  }
  if (text == "truncate") {
    return DropMode::Truncate;
  }
  if (text == "oversize") {
    return DropMode::Oversize;
  }
  throw ScenarioError(fmt::format(
      "faults.drop_mode must be \"close\", \"reset\", \"truncate\" or \"oversize\", not \"{}\"",
      text));
}

GatewayFaults read_faults(const json& object) {
  require_keys(
      object, "faults",
      {"refuse", "handshake", "client_ids_in_use", "stop_answering", "drop_during", "drop_mode",
       "empty_answer", "silent_orders", "close_after_ms", "close_connections"});
  GatewayFaults faults;
  read_value(object, "refuse", faults.refuse);
  // The enum fields are read as text and translated, since the JSON library would otherwise expect
  // their numbers. The translation runs only when the key is there, so the record's defaults hold
  // for a partly filled faults object.
  if (object.contains("handshake")) {
    faults.handshake = read_handshake_fault(object.at("handshake").get<std::string>());
  }
  read_value(object, "client_ids_in_use", faults.client_ids_in_use);
  if (object.contains("stop_answering")) {
    faults.stop_answering = read_silence_point(object.at("stop_answering").get<std::string>());
  }
  read_value(object, "drop_during", faults.drop_during);
  if (object.contains("drop_mode")) {
    faults.drop_mode = read_drop_mode(object.at("drop_mode").get<std::string>());
  }
  read_value(object, "empty_answer", faults.empty_answer);
  read_value(object, "silent_orders", faults.silent_orders);
  read_value(object, "close_after_ms", faults.close_after_ms);
  read_value(object, "close_connections", faults.close_connections);
  return faults;
}

// Reads a list item by item through `read_item`, and one bad item ends the whole parse by its
// exception. Order and duplicates are kept as in the document.
template <typename Item, typename Reader>
void read_list(const json& object, const char* key, std::vector<Item>& out, Reader read_item) {
  if (!object.contains(key)) {
    return;
  }
  // Reached only when the key is present, so a given list replaces the default instead of adding
  // to it. For notices this means that a missing key leaves the three farm notices, one entry
  // leaves that one alone, and [] leaves none.
  out.clear();
  for (const json& item : object.at(key)) {
    out.push_back(read_item(item));
  }
}

std::vector<GatewayNotice> farm_notices() {
  return {{2104, "Market data farm connection is OK:usfarm"},
          {2106, "HMDS data farm connection is OK:ushmds"},
          {2158, "Sec-def data farm connection is OK:secdefnj"}};
}

// Builds the scenario from the top-level keys, of which none is required: an empty object gives
// the defaults plus the farm notices. A new top-level key has to be added to the list below as
// well as read further down.
Scenario parse(const json& tws) {
  require_keys(tws, "the tws object", {"server_version",   "connection_time", "next_valid_id",
                                       "accounts",         "positions",       "account_summary",
                                       "ledger",           "open_orders",     "pnl",
                                       "pnl_interval_ms",  "notices",         "errors",
                                       "contracts",        "what_if",         "commission_per_fill",
                                       "faults",           "market_data",     "ticks_per_second",
                                       "completed_orders", "executions"});
  Scenario scenario;
  // Must come before the notices are read, because read_list clears what is here when the scenario
  // has its own list. Set later, it would overwrite that list.
  scenario.notices = farm_notices();
  read_value(tws, "server_version", scenario.server_version);
  // Both ends are allowed: 145 and 193 pass, 144 and 194 are refused. The default is 193, so a
  // scenario that names no version passes too.
  if (scenario.server_version < kOldestServerVersion ||
      scenario.server_version > kNewestServerVersion) {
    throw ScenarioError(fmt::format("server_version must be between {} and {}",
                                    kOldestServerVersion, kNewestServerVersion));
  }
  read_value(tws, "connection_time", scenario.connection_time);
  read_value(tws, "next_valid_id", scenario.next_valid_id);
  read_value(tws, "accounts", scenario.accounts);
  read_list(tws, "positions", scenario.positions, read_position);
  read_list(tws, "account_summary", scenario.account_summary,
            [](const json& item) { return read_summary_value(item, "an account-summary value"); });
  read_list(tws, "ledger", scenario.ledger,
            [](const json& item) { return read_summary_value(item, "a ledger value"); });
  read_list(tws, "open_orders", scenario.open_orders, read_order);
  read_list(tws, "pnl", scenario.pnl, read_pnl);
  read_value(tws, "pnl_interval_ms", scenario.pnl_interval_ms);
  // 0 is accepted here and -1 is refused.
  if (scenario.pnl_interval_ms < 0) {
    throw ScenarioError("pnl_interval_ms must not be negative");
  }
  read_list(tws, "notices", scenario.notices, read_notice);
  read_list(tws, "errors", scenario.errors, read_request_error);
  read_list(tws, "contracts", scenario.contracts, read_listed_contract);
  if (tws.contains("what_if")) {
    scenario.what_if = read_figures(tws.at("what_if"));
  }
  read_value(tws, "commission_per_fill", scenario.commission_per_fill);
  if (tws.contains("faults")) {
    scenario.faults = read_faults(tws.at("faults"));
  }
  read_list(tws, "market_data", scenario.market_data, read_market_data);
  read_value(tws, "ticks_per_second", scenario.ticks_per_second);
  // 0 is a valid setting and means no ticks after the first ones, so just values below it are
  // refused.
  if (scenario.ticks_per_second < 0) {
    throw ScenarioError("ticks_per_second must not be negative");
  }
  read_list(tws, "completed_orders", scenario.completed_orders, read_completed_order);
  read_list(tws, "executions", scenario.executions, read_execution);
  return scenario;
}

}  // namespace

// The boundary where exceptions become a Result. Two handlers are needed because json::exception
// does not derive from std::runtime_error, the base of ScenarioError. Both give a config error
// whose text starts with "tws scenario: ". Exceptions of other kinds, such as running out of
// memory, pass through to the caller.
Result<Scenario> parse_scenario(const nlohmann::json& tws) {
  try {
    return parse(tws);
  } catch (const ScenarioError& e) {
    return BrokerError::config(fmt::format("tws scenario: {}", e.what()));
  } catch (const json::exception& e) {
    return BrokerError::config(fmt::format("tws scenario: {}", e.what()));
  }
}

}  // namespace quorvane::sandbox::tws
