/*
 * Turns TOML text into a Config in two passes over one parsed tree. read_config fills the records
 * first, using a TableReader per table that holds on to its first error; unknown_keys then walks
 * the same tree for keys that no record declares, and runs only when the first pass succeeded.
 * Defaults come from the records' own initial values, which an absent key leaves untouched. Errors
 * from the character check, the parser and the record readers all end up as Config errors, with a
 * position where one is known.
 */
#include "config/config_reader.hpp"

#include <fmt/format.h>

// toml++ 3.3 asserts things about its input that malformed TOML breaks (a
// table header that starts with '%') and then reports the error itself;
// release builds drop its asserts, and so do ours.
#define TOML_ASSERT(expr) static_assert(true)
#include <toml++/toml.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "config/toml_text_check.hpp"

namespace quorvane {

namespace {

BrokerError failure_at(std::string_view what, std::size_t line, std::size_t column) {
  return BrokerError::config(fmt::format("{} at line {}, column {}", what, line, column));
}

BrokerError failure(const std::string& what, const toml::source_region& where) {
  if (where.begin.line == 0) {
    return BrokerError::config(what);
  }
  return failure_at(what, where.begin.line, where.begin.column);
}

BrokerError wrong_type(std::string_view key, std::string_view expected, const toml::node& node) {
  std::ostringstream found;
  found << node.type();
  return failure(
      fmt::format("invalid type for `{}`: expected {}, found {}", key, expected, found.str()),
      node.source());
}

// Reads the fields of one table into a record. The first failure is kept
// and every later read is skipped, so a record reader checks `error` once.
class TableReader {
 public:
  // Keeps a reference, so the table must outlive the reader.
  explicit TableReader(const toml::table& table) : table_(table) {}

  // Public because read_config stores the results of the nested record readers here.
  std::optional<BrokerError> error;

  void optional_string(std::string_view key, std::optional<std::string>& out) {
    if (const toml::node* node = field(key, toml::node_type::string, "a string")) {
      out = node->as_string()->get();
    }
  }

  // A value of the wrong type also leaves `value` empty, but its error is already held and fail()
  // keeps the first, so it is not reported as missing. A missing key has no position of its own;
  // the table's is used.
  void required_string(std::string_view key, std::string& out) {
    std::optional<std::string> value;
    optional_string(key, value);
    if (value) {
      out = std::move(*value);
    } else {
      fail(fmt::format("missing field `{}`", key), table_.source());
    }
  }

  void boolean(std::string_view key, bool& out) {
    if (const toml::node* node = field(key, toml::node_type::boolean, "a boolean")) {
      out = node->as_boolean()->get();
    }
  }

  void int32(std::string_view key, std::optional<std::int32_t>& out) {
    if (const toml::node* node = field(key, toml::node_type::integer, "an integer")) {
      const std::int64_t number = node->as_integer()->get();
      // TOML integers arrive as 64-bit values, so the range is tested before the cast: 3000000000
      // is refused because the largest accepted value is 2147483647.
      if (number < std::numeric_limits<std::int32_t>::min() ||
          number > std::numeric_limits<std::int32_t>::max()) {
        fail(
            fmt::format("invalid value for `{}`: {} does not fit in a 32-bit integer", key, number),
            node->source());
        return;
      }
      out = static_cast<std::int32_t>(number);
    }
  }

  void unsigned64(std::string_view key, std::uint64_t& out) {
    if (const toml::node* node = field(key, toml::node_type::integer, "an integer")) {
      const std::int64_t number = node->as_integer()->get();
      // Without this test the cast would turn -1 into 18446744073709551615. The upper end needs no
      // test, since a signed 64-bit value that is not negative fits.
      if (number < 0) {
        fail(fmt::format("invalid value for `{}`: {} is negative, expected an unsigned integer",
                         key, number),
             node->source());
        return;
      }
      out = static_cast<std::uint64_t>(number);
    }
  }

  // Integers are accepted where a float is expected: `quantity = 1` is 1.0.
  void floating(std::string_view key, std::optional<double>& out) {
    // Goes through present() rather than field() because two node types are acceptable here.
    const toml::node* node = present(key);
    if (node == nullptr) {
      return;
    }
    if (node->is_floating_point()) {
      out = node->as_floating_point()->get();
    } else if (node->is_integer()) {
      out = static_cast<double>(node->as_integer()->get());
    } else {
      error = wrong_type(key, "a float", *node);
    }
  }

  // The table under key, or nullptr when it is absent (or on failure).
  const toml::table* table(std::string_view key) {
    const toml::node* node = field(key, toml::node_type::table, "a table");
    return node == nullptr ? nullptr : node->as_table();
  }

  // An absent key keeps the default already in `out`. The match is exact, so "IBKR" is an unknown
  // variant.
  void broker_type(BrokerType& out) {
    std::optional<std::string> text;
    optional_string("broker_type", text);
    if (!text || *text == "dxtrade") {
      return;
    }
    if (*text == "ibkr") {
      out = BrokerType::Ibkr;
      return;
    }
    // The node is certain to exist here, because `text` was read from it.
    fail(fmt::format("unknown variant `{}`, expected `dxtrade` or `ibkr`", *text),
         table_.get("broker_type")->source());
  }

  void fail(const std::string& what, const toml::source_region& where) {
    if (!error) {
      error = failure(what, where);
    }
  }

 private:
  // The node under key, or nullptr when it is absent or a failure is kept.
  const toml::node* present(std::string_view key) const {
    // Callers see an absent key and a held error as the same nullptr; that is how reads after a
    // failure become no-ops.
    return error ? nullptr : table_.get(key);
  }

  // The node under key when it has the wanted type; a failure otherwise.
  const toml::node* field(std::string_view key, toml::node_type type, std::string_view expected) {
    const toml::node* node = present(key);
    if (node == nullptr || node->type() == type) {
      return node;
    }
    // Cannot overwrite an earlier error: present() returns a node only while none is held.
    error = wrong_type(key, expected, *node);
    return nullptr;
  }

  const toml::table& table_;
};

std::optional<BrokerError> read_broker(const toml::table& table, BrokerConfig& out) {
  TableReader reader(table);
  // Must be read first, since it decides whether base_url is required. If it fails, the type stays
  // at its default, but the reads that follow do nothing and the first error is returned.
  reader.broker_type(out.broker_type);
  // Interactive Brokers is reached through gateway_address; a base_url is
  // then only what the start-up line shows.
  if (out.broker_type == BrokerType::Ibkr) {
    std::optional<std::string> base_url;
    reader.optional_string("base_url", base_url);
    out.base_url = base_url.value_or("");
  } else {
    reader.required_string("base_url", out.base_url);
  }
  reader.optional_string("gateway_address", out.gateway_address);
  reader.int32("client_id", out.client_id);
  reader.optional_string("username", out.username);
  reader.optional_string("password", out.password);
  return reader.error;
}

std::optional<BrokerError> read_account(const toml::table& table, AccountConfig& out) {
  TableReader reader(table);
  reader.optional_string("id", out.id);
  reader.boolean("allow_live", out.allow_live);
  return reader.error;
}

std::optional<BrokerError> read_tui(const toml::table& table, TuiConfig& out) {
  TableReader reader(table);
  reader.unsigned64("refresh_ms", out.refresh_ms);
  reader.optional_string("debug_log", out.debug_log);
  reader.floating("max_order_quantity", out.max_order_quantity);
  reader.floating("max_order_notional", out.max_order_notional);
  return reader.error;
}

// The action is taken as any string; its name is not checked here.
std::optional<BrokerError> read_hotkey(const toml::table& table, HotkeyBinding& out) {
  TableReader reader(table);
  reader.required_string("key", out.key);
  reader.required_string("action", out.action);
  reader.floating("quantity", out.quantity);
  reader.floating("price_offset", out.price_offset);
  return reader.error;
}

// Absent means the default bindings; an explicit empty array stays empty.
std::optional<BrokerError> read_hotkeys(const toml::node* node, std::vector<HotkeyBinding>& out) {
  if (node == nullptr) {
    out = default_hotkeys();
    return std::nullopt;
  }
  if (!node->is_array()) {
    return wrong_type("hotkeys", "an array of tables", *node);
  }
  // A TOML array may mix types, so each element is tested: `hotkeys = [1]` fails with "expected a
  // table, found integer".
  for (const toml::node& element : *node->as_array()) {
    if (!element.is_table()) {
      return wrong_type("hotkeys", "a table", element);
    }
    // The entry is appended before it is read, so a failure leaves a partly filled one behind;
    // read_config then returns the error and drops the whole Config.
    if (auto error = read_hotkey(*element.as_table(), out.emplace_back())) {
      return error;
    }
  }
  return std::nullopt;
}

// The keys of each record, in the order of their declaration.
constexpr std::string_view kRootKeys[] = {"broker", "account", "tui", "hotkeys", "theme"};
// These lists must match the keys the read_ functions ask for. A key that is read but not listed
// would take effect and still be reported as ignored.
constexpr std::string_view kBrokerKeys[] = {"broker_type", "base_url", "gateway_address",
                                            "client_id",   "username", "password"};
constexpr std::string_view kAccountKeys[] = {"id", "allow_live"};
constexpr std::string_view kTuiKeys[] = {"refresh_ms", "debug_log", "max_order_quantity",
                                         "max_order_notional"};
constexpr std::string_view kHotkeyKeys[] = {"key", "action", "quantity", "price_offset"};

// Adds the keys of `table` that are not among `declared`, under `prefix`.
void add_unknown_keys(const toml::table& table, std::span<const std::string_view> declared,
                      const std::string& prefix, std::vector<UnknownKey>& out) {
  for (const auto& [key, node] : table) {
    if (std::find(declared.begin(), declared.end(), key.str()) == declared.end()) {
      out.push_back({prefix + std::string(key.str()), key.source().begin.line});
    }
  }
}

// Tables that are absent are skipped. An undeclared table is reported once by its own name and its
// contents are not walked: [extra] with three keys gives just "extra".
std::vector<UnknownKey> unknown_keys(const toml::table& root) {
  std::vector<UnknownKey> found;
  add_unknown_keys(root, kRootKeys, "", found);
  const struct {
    std::string_view name;
    std::span<const std::string_view> declared;
  } tables[] = {{"broker", kBrokerKeys}, {"account", kAccountKeys}, {"tui", kTuiKeys}};
  for (const auto& table : tables) {
    if (const toml::table* record = root[table.name].as_table()) {
      add_unknown_keys(*record, table.declared, std::string(table.name) + ".", found);
    }
  }
  if (const toml::array* hotkeys = root["hotkeys"].as_array()) {
    // Positions count from 0, so a stray key in the second [[hotkeys]] table is reported under
    // "hotkeys[1].".
    for (std::size_t at = 0; at < hotkeys->size(); ++at) {
      if (const toml::table* binding = hotkeys->get(at)->as_table()) {
        add_unknown_keys(*binding, kHotkeyKeys, fmt::format("hotkeys[{}].", at), found);
      }
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const UnknownKey& a, const UnknownKey& b) { return a.line < b.line; });
  return found;
}

// Records are read in a fixed order, so with several mistakes the one reported is the first in
// that order, not necessarily the first in the file.
Result<Config> read_config(const toml::table& root) {
  Config config;
  TableReader reader(root);
  const toml::table* broker = reader.table("broker");
  if (broker == nullptr) {
    // Has no effect when `broker` exists but is not a table, because the type error is already
    // held.
    reader.fail("missing field `broker`", root.source());
  } else {
    reader.error = read_broker(*broker, config.broker);
  }
  // Assigning to reader.error in these branches cannot erase a failure: table() returns nullptr
  // once an error is held.
  if (const toml::table* account = reader.table("account")) {
    reader.error = read_account(*account, config.account);
  }
  if (const toml::table* tui = reader.table("tui")) {
    reader.error = read_tui(*tui, config.tui);
  }
  // read_hotkeys does not go through the reader, so without this guard its empty result on success
  // would wipe out an earlier error.
  if (!reader.error) {
    reader.error = read_hotkeys(root.get("hotkeys"), config.hotkeys);
  }
  reader.optional_string("theme", config.theme);
  if (reader.error) {
    return *reader.error;
  }
  return config;
}

}  // namespace

Result<ConfigReading> read_config_document(std::string_view text) {
  // Runs before the parser sees the text and reports its own line and column.
  if (const auto unsafe = find_unsafe_toml_character(text)) {
    return failure_at(unsafe->problem, unsafe->line, unsafe->column);
  }
  toml::table root;
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error& error) {
    return failure(std::string(error.description()), error.source());
  }
  auto config = read_config(root);
  if (!config) {
    return std::move(config).error();
  }
  return ConfigReading{std::move(*config), unknown_keys(root)};
}

// Unknown keys are discarded here without a warning; a caller that must report them needs
// read_config_document.
Result<Config> read_config_toml(std::string_view text) {
  auto reading = read_config_document(text);
  if (!reading) {
    return std::move(reading).error();
  }
  return std::move(reading->config);
}

}  // namespace quorvane
