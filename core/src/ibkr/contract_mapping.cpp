/*
 * Converts TWS contract records into the program's SymbolMatch and Instrument. Both conversions
 * use the contract id in decimal as the id and name the security type through security_type_name,
 * so a search match and its instrument agree on both.
 */
#include "ibkr/contract_mapping.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "ibkr/number_text.hpp"

namespace quorvane::ibkr {
namespace {

// A text as a debugging view shows it: in double quotes, with quotes,
// backslashes and control characters escaped.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        // The cast matters where char is signed: bytes from 0x80 up would be negative, count as
        // below 0x20, and UTF-8 text would be escaped. With it they pass through unchanged.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::optional<std::string> unless_empty(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace

std::string security_type_name(std::string_view sec_type) {
  // The array size is part of the type: raise the 14 when adding a pair.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kNames = {{
      {"STK", "Stock"},
      {"OPT", "Option"},
      {"FUT", "Future"},
      {"IND", "Index"},
      {"FOP", "FuturesOption"},
      {"CASH", "ForexPair"},
      {"BAG", "Spread"},
      {"WAR", "Warrant"},
      {"BOND", "Bond"},
      {"CMDTY", "Commodity"},
      {"NEWS", "News"},
      {"FUND", "MutualFund"},
      {"CRYPTO", "Crypto"},
      {"CFD", "CFD"},
  }};
  for (const auto& [code, name] : kNames) {
    // The comparison is exact, case included: "stk" is not found and gives Other("stk").
    if (code == sec_type) {
      return std::string(name);
    }
  }
  return "Other(" + quoted(sec_type) + ")";
}

SymbolMatch symbol_match_from(const tws::ContractDescription& description) {
  const tws::Contract& contract = description.contract;
  SymbolMatch match;
  match.id = std::to_string(contract.conId);
  match.name = contract.symbol;
  // An empty description becomes nothing, so a reader of the match need not tell empty text from
  // missing text.
  match.description = unless_empty(contract.description);
  match.type = security_type_name(contract.secType);
  return match;
}

Instrument instrument_from(const tws::ContractDetails& details) {
  const tws::Contract& contract = details.contract;
  Instrument instrument;
  instrument.id = std::to_string(contract.conId);
  instrument.symbol = contract.symbol;
  // The contract's own description wins; longName only fills in when that is empty.
  instrument.description = contract.description.empty() ? details.longName : contract.description;
  instrument.type = security_type_name(contract.secType);
  instrument.currency = contract.currency;
  // A tick of zero or less is no usable price step, so priceIncrement is then left untouched.
  if (details.minTick > 0) {
    instrument.priceIncrement = details.minTick;
  }
  instrument.multiplier = parse_number(contract.multiplier);
  if (!details.tradingHours.empty()) {
    // Joins the entries into one text: "A" and "B" become "A; B". Without entries the member is
    // left as it was.
    instrument.tradingHours = fmt::format("{}", fmt::join(details.tradingHours, "; "));
  }
  return instrument;
}

}  // namespace quorvane::ibkr
