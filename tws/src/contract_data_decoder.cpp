/*
 * Turns the bodies of contract-data and symbol-samples messages into records by taking fields off
 * a FieldReader strictly in wire order. The reader's position is the state the steps share, so one
 * field too many or too few shifts what follows it. The server version, the security type and
 * counts read on the way decide which sections are present. A failure stays in the reader, and the
 * caller must test for it before using the returned record.
 */
#include "contract_data_decoder.hpp"

#include <string>

#include "tws/server_versions.hpp"
#include "unicode_escapes.hpp"

namespace tws {
namespace {

constexpr int kFundFieldCount = 17;
constexpr std::string_view kFund = "FUND";

// TWS separates the sessions of consecutive days with semicolons.
std::vector<std::string> split_days(const std::string& text) {
  std::vector<std::string> days;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t semicolon = text.find(';', start);
    if (semicolon == std::string::npos) {
      semicolon = text.size();
    }
    // Empty parts are dropped: "a;;b;" gives a and b, since the second part has no length and the
    // step after b leaves start at 5, the size of the text.
    if (semicolon > start) {
      days.push_back(text.substr(start, semicolon - start));
    }
    start = semicolon + 1;
  }
  return days;
}

}  // namespace

ContractDetails read_contract_details(FieldReader& r, int server_version) {
  ContractDetails d;
  Contract& c = d.contract;
  d.reqId = r.read_int();
  c.symbol = r.read_string();
  c.secType = r.read_string();
  c.lastTradeDateOrContractMonth = r.read_string();
  // Older servers do not send this field. Reading it regardless would take the strike as a date
  // and shift the rest by one.
  if (server_version >= version::kLastTradeDate) {
    d.lastTradeDate = r.read_string();
  }
  c.strike = r.read_double();
  c.right = r.read_string();
  c.exchange = r.read_string();
  c.currency = r.read_string();
  c.localSymbol = r.read_string();
  d.marketName = r.read_string();
  c.tradingClass = r.read_string();
  c.conId = r.read_int();
  d.minTick = r.read_double();
  c.multiplier = r.read_string();
  d.orderTypes = r.read_string();
  d.validExchanges = r.read_string();
  d.priceMagnifier = r.read_int();
  d.underConId = r.read_int();
  // Gateways send non-ASCII text of names as \uXXXX escapes.
  d.longName = decode_unicode_escapes(r.read_string());
  c.primaryExch = r.read_string();
  d.contractMonth = r.read_string();
  d.industry = r.read_string();
  d.category = r.read_string();
  d.subcategory = r.read_string();
  d.timeZoneId = r.read_string();
  d.tradingHours = split_days(r.read_string());
  d.liquidHours = split_days(r.read_string());
  d.evRule = r.read_string();
  d.evMultiplier = r.read_double_max();
  const int sec_id_count = r.read_int();
  // The ok() test ends the loop after a failed read, so an oversized count cannot go on adding
  // entries. A count of zero or less adds none.
  for (int i = 0; i < sec_id_count && r.ok(); ++i) {
    TagValue id;
    id.tag = r.read_string();
    id.value = r.read_string();
    d.secIdList.push_back(std::move(id));
  }
  d.aggGroup = r.read_int();
  d.underSymbol = r.read_string();
  d.underSecType = r.read_string();
  d.marketRuleIds = r.read_string();
  d.realExpirationDate = r.read_string();
  d.stockType = r.read_string();
  d.minSize = r.read_decimal();
  d.sizeIncrement = r.read_decimal();
  d.suggestedSizeIncrement = r.read_decimal();
  // Relies on the secType read near the top. The 17 values are kept unnamed, in wire order.
  if (server_version >= version::kFundDataFields && c.secType == kFund) {
    for (int i = 0; i < kFundFieldCount && r.ok(); ++i) {
      d.fundFields.push_back(r.read_string());
    }
  }
  if (server_version >= version::kIneligibilityReasons) {
    const int reason_count = r.read_int();
    for (int i = 0; i < reason_count && r.ok(); ++i) {
      IneligibilityReason reason;
      reason.id = r.read_string();
      reason.description = r.read_string();
      d.ineligibilityReasons.push_back(std::move(reason));
    }
  }
  return d;
}

SymbolSamples read_symbol_samples(FieldReader& r) {
  SymbolSamples samples;
  samples.reqId = r.read_int();
  const int count = r.read_int();
  for (int i = 0; i < count && r.ok(); ++i) {
    ContractDescription item;
    Contract& c = item.contract;
    c.conId = r.read_int();
    c.symbol = r.read_string();
    c.secType = r.read_string();
    c.primaryExch = r.read_string();
    c.currency = r.read_string();
    // This inner list sits in the middle of an item, so all its entries must be consumed before
    // description and issuerId can be read.
    const int derivative_count = r.read_int();
    for (int j = 0; j < derivative_count && r.ok(); ++j) {
      item.derivativeSecTypes.push_back(r.read_string());
    }
    c.description = r.read_string();
    c.issuerId = r.read_string();
    samples.contracts.push_back(std::move(item));
  }
  return samples;
}

}  // namespace tws
