/*
 * Turns the JSON description of a simulated platform into a typed Scenario, or into one Config
 * error that says what is wrong. parse_scenario is the way in: it runs parse, which checks the
 * top-level keys and hands nested objects to separate functions for accounts, push settings, HTTP
 * faults and history. They share small helpers for key checks, typed reads with a fallback and
 * arrays. A problem is thrown at once, so parsing stops at the first one and no half-filled
 * Scenario gets out. The endpoint name table is used in both directions, from fault key to enum
 * value and back.
 */
#include "dxtrade/scenario.hpp"

#include <fmt/format.h>

#include <array>
#include <set>
#include <stdexcept>
#include <utility>

namespace quorvane::sandbox::dxtrade {

namespace {

using nlohmann::json;

// A new Endpoint needs a row here and a larger array size. If only the size grew, the spare row
// would be value-initialised to StartPage with an empty name, and an empty key in http_faults
// would then match it.
constexpr std::array<std::pair<Endpoint, std::string_view>, 18> kEndpointNames{{
    {Endpoint::StartPage, "start_page"},
    {Endpoint::Login, "login"},
    {Endpoint::AccountSwitch, "account_switch"},
    {Endpoint::UserSettingsPut, "user_settings_put"},
    {Endpoint::UserSettingsPost, "user_settings_post"},
    {Endpoint::PushConnector, "push_connector"},
    {Endpoint::OrderPrecheck, "order_precheck"},
    {Endpoint::OrderPlace, "order_place"},
    {Endpoint::OrderCancel, "order_cancel"},
    {Endpoint::PositionClose, "position_close"},
    {Endpoint::Suggest, "suggest"},
    {Endpoint::InstrumentInfo, "instrument_info"},
    {Endpoint::InstrumentsSubscribe, "instruments_subscribe"},
    {Endpoint::MarketDataSubscribe, "marketdata_subscribe"},
    {Endpoint::OrderHistory, "order_history"},
    {Endpoint::ShortLocateIssue, "short_locate_issue"},
    {Endpoint::ShortLocateAccept, "short_locate_accept"},
    {Endpoint::ShortLocateDecline, "short_locate_decline"},
}};

// Scenario mistakes are reported by what they concern; inside this file they
// travel as exceptions and become one Config error at the edge.
class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Guards the lookups that follow: contains() on a JSON value that is not an object simply answers
// false, so a list or a number in the wrong place would look like an object with nothing set.
void expect_object(const json& value, std::string_view where) {
  if (!value.is_object()) {
    throw ScenarioError(fmt::format("{} must be a JSON object", where));
  }
}

// A misspelt switch would silently do nothing, so unknown keys are refused.
void check_keys(const json& object, std::initializer_list<std::string_view> allowed,
                std::string_view where) {
  // This has to come first because items() also walks arrays, giving the indexes as keys. It also
  // means that callers of check_keys need no object check of their own.
  expect_object(object, where);
  for (const auto& item : object.items()) {
    bool known = false;
    for (auto key : allowed) {
      known = known || item.key() == key;
    }
    if (!known) {
      throw ScenarioError(fmt::format("unknown key \"{}\" in {}", item.key(), where));
    }
  }
}

// Reads one typed member. Only an absent key gives the fallback; a key that is present with null
// goes on to the conversion and fails there, so null is not a way to ask for the default.
template <typename T>
T read(const json& object, const char* key, T fallback, std::string_view where) {
  if (!object.contains(key)) {
    return fallback;
  }
  try {
    return object.at(key).get<T>();
  } catch (const json::exception&) {
    // The library's exception is replaced by one that carries the path of the setting, for example
    // "push.messages_per_frame has the wrong type".
    throw ScenarioError(fmt::format("{}.{} has the wrong type", where, key));
  }
}

// Returns a copy of the array, or an empty array for an absent key, so callers can loop over the
// result without a check. The elements are not looked at here; their types are up to the caller.
json read_array(const json& object, const char* key, std::string_view where) {
  if (!object.contains(key)) {
    return json::array();
  }
  if (!object.at(key).is_array()) {
    throw ScenarioError(fmt::format("{}.{} must be an array", where, key));
  }
  return object.at(key);
}

// Accepts one credential object or a list of them, and both end up as a vector. A missing username
// or password is read as an empty string.
std::vector<Credential> parse_credentials(const json& value) {
  std::vector<Credential> credentials;
  auto add = [&](const json& entry) {
    check_keys(entry, {"username", "password"}, "credentials");
    credentials.push_back({read<std::string>(entry, "username", "", "credentials"),
                           read<std::string>(entry, "password", "", "credentials")});
  };
  if (value.is_array()) {
    for (const auto& entry : value) {
      add(entry);
    }
  } else {
    add(value);
  }
  return credentials;
}

// Splits an account into the parts the sandbox handles itself and the object it shows to clients.
// Keys are not checked against a list here, because whatever else the account holds is meant to
// stay in wire.
ScenarioAccount parse_account(const json& value) {
  expect_object(value, "an account");
  if (!value.contains("id")) {
    throw ScenarioError("an account has no \"id\"");
  }
  ScenarioAccount account;
  // The id becomes text before anything compares it, so the number 7 and the string "7" are the
  // same account and parse refuses a list that holds both.
  account.id = id_text(value.at("id"));
  std::string where = fmt::format("account {}", account.id);
  account.metrics = value.value("metrics", json());
  account.positions = read_array(value, "positions", where);
  account.orders = read_array(value, "orders", where);
  account.routes = read<std::map<std::string, std::string>>(value, "routes", {}, where);
  account.wire = value;
  // wire starts as a full copy and loses the four members that were read into fields of their own,
  // which leaves the account object as it is to be shown.
  for (const char* key : {"metrics", "positions", "orders", "routes"}) {
    account.wire.erase(key);
  }
  return account;
}

// Turns pairs of hex digits into bytes: "0aff" gives the two bytes 10 and 255. An empty string
// gives no bytes.
std::string from_hex(const std::string& hex, std::string_view where) {
  if (hex.size() % 2 != 0) {
    throw ScenarioError(fmt::format("{}: odd number of hex digits", where));
  }
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    try {
      std::size_t used = 0;
      int byte = std::stoi(hex.substr(i, 2), &used, 16);
      // stoi stops quietly at the first character it cannot use: "1g" yields 1 with used at 1. The
      // exception thrown here is a logic_error like those of stoi itself, so one handler reports
      // both cases.
      if (used != 2) {
        throw std::invalid_argument("hex");
      }
      bytes.push_back(static_cast<char>(byte));
    } catch (const std::logic_error&) {
      throw ScenarioError(fmt::format("{}: \"{}\" is not hex", where, hex.substr(i, 2)));
    }
  }
  return bytes;
}

// Reads a list of extra frames in the order given. A plain string is short for a text frame
// without delay; an object names its kind by the key that holds the data.
std::vector<ExtraFrame> parse_frames(const json& object, const char* key) {
  std::vector<ExtraFrame> frames;
  for (const auto& entry : read_array(object, key, "push fault")) {
    if (entry.is_string()) {
      frames.push_back({ExtraFrame::Kind::Text, entry.get<std::string>()});
      continue;
    }
    check_keys(entry, {"text", "message", "binary_hex", "raw_hex", "delay_ms"}, key);
    // delay_ms is left out of the count, so {"text": "x", "delay_ms": 50} counts 2 - 1 = 1 and
    // passes, while an entry with only delay_ms counts 0 and one with both text and raw_hex counts
    // 2.
    if (entry.size() - (entry.contains("delay_ms") ? 1 : 0) != 1) {
      throw ScenarioError(fmt::format("each entry of {} names exactly one kind", key));
    }
    ExtraFrame frame;
    frame.delay_ms = read<long>(entry, "delay_ms", 0, key);
    if (entry.contains("text")) {
      frame.data = read<std::string>(entry, "text", "", key);
    } else if (entry.contains("message")) {
      frame.kind = ExtraFrame::Kind::Message;
      // The message may be any JSON value and is stored as compact text; no length prefix is added
      // at this point.
      frame.data = entry.at("message").dump();
    } else if (entry.contains("binary_hex")) {
      frame.kind = ExtraFrame::Kind::Binary;
      frame.data = from_hex(read<std::string>(entry, "binary_hex", "", key), key);
    } else {
      // raw_hex is the one kind left: check_keys has refused other names and the count has made
      // sure that exactly one kind is present.
      frame.kind = ExtraFrame::Kind::Raw;
      frame.data = from_hex(read<std::string>(entry, "raw_hex", "", key), key);
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

PushFault parse_push_fault(const json& value) {
  check_keys(value,
             {"connections", "omit_accounts", "close_after_ms", "close_mode", "frames_before",
              "frames_after", "delays_ms", "late_ms"},
             "push fault");
  PushFault fault;
  fault.connections = read<std::vector<long>>(value, "connections", {}, "push fault");
  fault.omit_accounts = read<bool>(value, "omit_accounts", false, "push fault");
  // The optional stays empty when the key is absent, because 0 is a value of its own: a close that
  // is due at once.
  if (value.contains("close_after_ms")) {
    fault.close_after_ms = read<long>(value, "close_after_ms", 0, "push fault");
  }
  auto mode = read<std::string>(value, "close_mode", "frame", "push fault");
  // The text is checked before it is mapped, since the conditional below would turn every word
  // other than "frame" into Drop.
  if (mode != "frame" && mode != "drop") {
    throw ScenarioError("push fault close_mode must be \"frame\" or \"drop\"");
  }
  fault.close_mode = mode == "frame" ? CloseMode::Frame : CloseMode::Drop;
  fault.frames_before = parse_frames(value, "frames_before");
  fault.frames_after = parse_frames(value, "frames_after");
  fault.delays_ms = read<std::map<std::string, long>>(value, "delays_ms", {}, "push fault");
  fault.late_ms = read<std::map<std::string, long>>(value, "late_ms", {}, "push fault");
  return fault;
}

PushSettings parse_push(const json& value) {
  check_keys(value,
             {"heartbeat_interval_ms", "messages_per_frame", "quotes_in_one_frame",
              "push_after_switch", "faults"},
             "push");
  PushSettings push;
  // The fallback is the member's own default, so the default interval is kept in one place, the
  // struct.
  push.heartbeat_interval_ms =
      read<long>(value, "heartbeat_interval_ms", push.heartbeat_interval_ms, "push");
  // A zero interval would give a heartbeat deadline that never moves forward.
  if (push.heartbeat_interval_ms <= 0) {
    throw ScenarioError("push.heartbeat_interval_ms must be positive");
  }
  push.messages_per_frame = read<long>(value, "messages_per_frame", 1, "push");
  if (push.messages_per_frame < 1) {
    throw ScenarioError("push.messages_per_frame must be at least 1");
  }
  push.quotes_in_one_frame = read<bool>(value, "quotes_in_one_frame", true, "push");
  push.push_after_switch = read<bool>(value, "push_after_switch", true, "push");
  if (value.contains("faults")) {
    // A single fault object is accepted in place of a list with one entry.
    const json& faults = value.at("faults");
    if (faults.is_array()) {
      for (const auto& fault : faults) {
        push.faults.push_back(parse_push_fault(fault));
      }
    } else {
      push.faults.push_back(parse_push_fault(faults));
    }
  }
  return push;
}

// Maps a key of http_faults to its enum value. An unknown name is an error rather than a skipped
// entry, so a mistyped endpoint cannot leave a fault silently inactive.
Endpoint endpoint_named(const std::string& name) {
  for (auto [endpoint, endpoint_text] : kEndpointNames) {
    if (endpoint_text == name) {
      return endpoint;
    }
  }
  throw ScenarioError(fmt::format("unknown endpoint \"{}\" in http_faults", name));
}

HttpFault parse_http_fault(const json& value, const std::string& name) {
  std::string where = fmt::format("http_faults.{}", name);
  check_keys(value, {"status", "body", "content_type", "location", "delay_ms", "times", "action"},
             where);
  HttpFault fault;
  const auto action = read<std::string>(value, "action", "reply", where);
  // Anything outside the three words is refused first, which lets the final branch of the
  // conditional below stand for "reply" alone.
  if (action != "reply" && action != "reset" && action != "silence") {
    throw ScenarioError(
        fmt::format("{}.action must be \"reply\", \"reset\" or \"silence\"", where));
  }
  fault.action = action == "reset"     ? FaultAction::Reset
                 : action == "silence" ? FaultAction::Silence
                                       : FaultAction::Reply;
  // Without the key the status stays unset, which stands for the normal reply. A negative number
  // does not get through either: -1 read as unsigned is 4294967295, far above 599.
  if (value.contains("status")) {
    fault.status = read<unsigned>(value, "status", 0, where);
    if (*fault.status < 100 || *fault.status > 599) {
      throw ScenarioError(fmt::format("{}.status must be an HTTP status", where));
    }
  }
  fault.body = read<std::string>(value, "body", "", where);
  fault.content_type = read<std::string>(value, "content_type", fault.content_type, where);
  fault.location = read<std::string>(value, "location", "", where);
  fault.delay_ms = read<long>(value, "delay_ms", 0, where);
  // Left unset when absent, which means the fault applies every time.
  if (value.contains("times")) {
    fault.times = read<long>(value, "times", 0, where);
  }
  return fault;
}

HistorySettings parse_history(const json& value) {
  check_keys(value, {"orders", "orders_per_push", "after_reply"}, "history");
  HistorySettings history;
  history.orders = read_array(value, "orders", "history");
  history.orders_per_push = read<long>(value, "orders_per_push", 0, "history");
  if (history.orders_per_push < 0) {
    throw ScenarioError("history.orders_per_push must not be negative");
  }
  const auto follow_up = read<std::string>(value, "after_reply", "orders", "history");
  constexpr std::array<std::pair<std::string_view, HistoryFollowUp>, 4> kFollowUps{{
      {"orders", HistoryFollowUp::Orders},
      {"nothing", HistoryFollowUp::Nothing},
      {"close", HistoryFollowUp::Close},
      {"drop", HistoryFollowUp::Drop},
  }};
  // A match returns from inside the loop, so reaching the end of it means the word is not in the
  // table.
  for (const auto& [name, kind] : kFollowUps) {
    if (follow_up == name) {
      history.follow_up = kind;
      return history;
    }
  }
  throw ScenarioError("history.after_reply must be \"orders\", \"nothing\", \"close\" or \"drop\"");
}

// after_trading_reply sits directly in the top-level object, so this takes the whole scenario and
// also runs when the key is absent, which then gives Push.
TradingFollowUp parse_trading_follow_up(const json& dxtrade) {
  const auto follow_up = read<std::string>(dxtrade, "after_trading_reply", "push", "dxtrade");
  constexpr std::array<std::pair<std::string_view, TradingFollowUp>, 3> kFollowUps{{
      {"push", TradingFollowUp::Push},
      {"fill", TradingFollowUp::Fill},
      {"nothing", TradingFollowUp::Nothing},
  }};
  for (const auto& [name, kind] : kFollowUps) {
    if (follow_up == name) {
      return kind;
    }
  }
  throw ScenarioError("after_trading_reply must be \"push\", \"fill\" or \"nothing\"");
}

Scenario parse(const json& dxtrade) {
  check_keys(dxtrade,
             {"credentials", "base_path", "csrf_token", "start_page_html", "current_account",
              "accounts", "instruments", "quotes", "compress_replies", "push", "http_faults",
              "history", "after_trading_reply"},
             "the dxtrade scenario");
  Scenario scenario;
  if (!dxtrade.contains("credentials")) {
    throw ScenarioError("the dxtrade scenario has no credentials");
  }
  scenario.credentials = parse_credentials(dxtrade.at("credentials"));
  scenario.base_path = read<std::string>(dxtrade, "base_path", "", "dxtrade");
  // All trailing slashes go, so "/dx//" becomes "/dx" and a lone "/" becomes the empty path. Paths
  // can then be joined by plain concatenation.
  while (!scenario.base_path.empty() && scenario.base_path.back() == '/') {
    scenario.base_path.pop_back();
  }
  if (!scenario.base_path.empty() && scenario.base_path.front() != '/') {
    throw ScenarioError("base_path must start with \"/\"");
  }
  if (dxtrade.contains("csrf_token")) {
    scenario.csrf_token = read<std::string>(dxtrade, "csrf_token", "", "dxtrade");
  }
  if (dxtrade.contains("start_page_html")) {
    scenario.start_page_html = read<std::string>(dxtrade, "start_page_html", "", "dxtrade");
  }
  std::set<std::string> ids;
  for (const auto& account : read_array(dxtrade, "accounts", "dxtrade")) {
    scenario.accounts.push_back(parse_account(account));
    // insert reports false in second when the id is already in the set. The same set is used below
    // to check current_account.
    if (!ids.insert(scenario.accounts.back().id).second) {
      throw ScenarioError(fmt::format("account {} is listed twice", scenario.accounts.back().id));
    }
  }
  // null: the platform names no current account.
  scenario.current_account =
      dxtrade.contains("current_account") && dxtrade.at("current_account").is_null()
          ? ""
          : read<std::string>(dxtrade, "current_account",
                              scenario.accounts.empty() ? "" : scenario.accounts[0].id, "dxtrade");
  // An empty current_account means that there is none and needs no match. Any other value must
  // name a listed account, compared as the text that id_text produced.
  if (!scenario.current_account.empty() && !ids.contains(scenario.current_account)) {
    throw ScenarioError(
        fmt::format("current_account {} is not among the accounts", scenario.current_account));
  }
  scenario.instruments = read_array(dxtrade, "instruments", "dxtrade");
  scenario.quotes = read_array(dxtrade, "quotes", "dxtrade");
  scenario.compress_replies = read<bool>(dxtrade, "compress_replies", true, "dxtrade");
  // Without a push object the settings keep their struct defaults; history below works the same
  // way.
  if (dxtrade.contains("push")) {
    scenario.push = parse_push(dxtrade.at("push"));
  }
  if (dxtrade.contains("http_faults")) {
    expect_object(dxtrade.at("http_faults"), "http_faults");
    for (const auto& item : dxtrade.at("http_faults").items()) {
      scenario.http_faults[endpoint_named(item.key())] = parse_http_fault(item.value(), item.key());
    }
  }
  if (dxtrade.contains("history")) {
    scenario.history = parse_history(dxtrade.at("history"));
  }
  scenario.after_trading_reply = parse_trading_follow_up(dxtrade);
  return scenario;
}

}  // namespace

// A string is returned without quotes, where dump() would add them; the number 42 becomes the text
// 42.
std::string id_text(const json& id) {
  return id.is_string() ? id.get<std::string>() : id.dump();
}

// Runs parse and turns its exceptions into a Config error, so callers only deal with a Result.
Result<Scenario> parse_scenario(const json& dxtrade) {
  try {
    return parse(dxtrade);
  } catch (const ScenarioError& error) {
    return BrokerError::config(fmt::format("scenario: {}", error.what()));
  } catch (const json::exception& error) {
    return BrokerError::config(fmt::format("scenario: {}", error.what()));
  }
}

// The reverse of endpoint_named, by a scan of the same table; a value without a row gives
// "unknown" instead of an error.
std::string endpoint_name(Endpoint endpoint) {
  for (auto [known, name] : kEndpointNames) {
    if (known == endpoint) {
      return std::string(name);
    }
  }
  return "unknown";
}

}  // namespace quorvane::sandbox::dxtrade
