/*
 * Writes a Config as TOML text that the config reader can load again. write_config_toml emits the
 * root keys, then the broker, account and tui tables, then one hotkeys table per binding, while
 * TomlText collects the lines and toml_string and float_text produce the values. The order of the
 * calls matters, because a TOML key belongs to the last header above it.
 */
#include "config/config_writer.hpp"

#include <fmt/format.h>

#include <iterator>
#include <optional>
#include <string_view>

namespace quorvane {

namespace {

// Escapes quotes, backslashes and control characters and copies other bytes unchanged, so UTF-8
// text passes through. A path C:\logs becomes "C:\\logs".
std::string toml_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          fmt::format_to(std::back_inserter(out), "\\u{:04X}", static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// fmt's default form is the shortest text that reads back as the same
// double (0.05 stays 0.05); TOML needs a dot or exponent to keep it a float.
std::string float_text(double value) {
  std::string text = fmt::format("{}", value);
  // The n stands for inf and nan, which TOML spells the same way and which must not gain a ".0". A
  // value formatted as 1 becomes 1.0, while 1e+30 stays as it is.
  if (text.find_first_of(".eEn") == std::string::npos) {
    text += ".0";
  }
  return text;
}

class TomlText {
 public:
  void table(std::string_view header) { line(fmt::format("{}[{}]", separator(), header)); }
  void array_table(std::string_view header) { line(fmt::format("{}[[{}]]", separator(), header)); }
  // The value is written as given, so it must already be valid TOML; plain strings go through
  // toml_string first.
  void key(std::string_view name, std::string_view value_text) {
    line(fmt::format("{} = {}", name, value_text));
  }
  // TOML has no null, so an absent value is expressed by leaving out the line.
  void string_key(std::string_view name, const std::optional<std::string>& value) {
    if (value) {
      key(name, toml_string(*value));
    }
  }
  void float_key(std::string_view name, std::optional<double> value) {
    if (value) {
      key(name, float_text(*value));
    }
  }
  std::string take() { return std::move(text_); }

 private:
  // Puts a blank line before a header unless it would be the first line of the text.
  std::string_view separator() const { return text_.empty() ? "" : "\n"; }
  void line(std::string_view text) {
    text_ += text;
    text_ += '\n';
  }
  std::string text_;
};

}  // namespace

std::string write_config_toml(const Config& config) {
  TomlText toml;
  // TOML wants top-level keys ahead of the first table header.
  if (config.hotkeys.empty()) {
    // An absent key reads back as the default bindings, so an empty list has to be spelled out.
    toml.key("hotkeys", "[]");
  }
  toml.string_key("theme", config.theme);

  toml.table("broker");
  toml.key("broker_type",
           toml_string(config.broker.broker_type == BrokerType::Ibkr ? "ibkr" : "dxtrade"));
  // An Interactive Brokers configuration may have no base_url; an empty one
  // would read back the same.
  if (config.broker.broker_type != BrokerType::Ibkr || !config.broker.base_url.empty()) {
    toml.key("base_url", toml_string(config.broker.base_url));
  }
  toml.string_key("gateway_address", config.broker.gateway_address);
  if (config.broker.client_id) {
    toml.key("client_id", fmt::format("{}", *config.broker.client_id));
  }

  toml.table("account");
  toml.string_key("id", config.account.id);
  toml.key("allow_live", config.account.allow_live ? "true" : "false");

  toml.table("tui");
  toml.key("refresh_ms", fmt::format("{}", config.tui.refresh_ms));
  toml.string_key("debug_log", config.tui.debug_log);
  toml.float_key("max_order_quantity", config.tui.max_order_quantity);
  toml.float_key("max_order_notional", config.tui.max_order_notional);

  // Each header opens a new array element, which keeps the bindings in order. With no bindings
  // nothing is written here, so it cannot clash with the `hotkeys = []` above.
  for (const HotkeyBinding& binding : config.hotkeys) {
    toml.array_table("hotkeys");
    toml.key("key", toml_string(binding.key));
    toml.key("action", toml_string(binding.action));
    toml.float_key("quantity", binding.quantity);
    toml.float_key("price_offset", binding.price_offset);
  }
  return toml.take();
}

}  // namespace quorvane
