/*
 * Reads the JSON bodies of push messages into their records. Each read_into keeps a table that
 * ties a JSON key to a member and a value reader, and leaves the reading to RecordTable, which
 * reports failure through the returned bool and the error text. RouteMap supplies the value reader
 * for the nested routing map. to_account is the step after reading, from the wire form of an
 * account to the one that events carry.
 */
#include "dxtrade/push/push_records.hpp"

namespace quorvane {

using namespace json_fields;

namespace {

// Account id to asset type to route; every key and inner value a string.
struct RouteMap {
  // Has the form that field<> expects of a value reader. When it returns false, `out` may already
  // hold the accounts read before the bad one, so the caller must not use it.
  static bool read(const Json& value,
                   std::map<std::string, std::map<std::string, std::string>>& out,
                   std::string& error) {
    if (!value.is_object()) {
      error = invalid_type(value, "a map");
      return false;
    }
    for (const auto& [account, routes] : value.get_ref<const Json::object_t&>()) {
      // `inner` is dereferenced below and must be set by then. Null is the value an optional
      // reader could take as absent, so it is refused first; an account without routes has to send
      // an empty object.
      if (routes.is_null()) {
        error = invalid_type(routes, "a map");
        return false;
      }
      std::optional<std::map<std::string, std::string>> inner;
      if (!OptTextMap::read(routes, inner, error)) {
        return false;
      }
      // The JSON object is walked in ascending key order, so each account belongs at the end and
      // the hint saves the search: after "A1", the key "B2" goes directly behind it.
      out.emplace_hint(out.end(), account, std::move(*inner));
    }
    return true;
  }
};

}  // namespace

// No field is marked required, so a row without a symbol or a price still reads, and later code
// must cope with unset members.
bool read_into(const nlohmann::json& value, QuoteWire& out, std::string& error) {
  static constexpr std::array kFields{
      field<OptText, &QuoteWire::symbol>("symbol"),
      field<OptNumber, &QuoteWire::bid>("bid"),
      field<OptNumber, &QuoteWire::ask>("ask"),
      field<OptNumber, &QuoteWire::markPrice>("markPrice"),
      field<OptInteger, &QuoteWire::date>("date"),
  };
  // Static and constexpr, so the table is built once at compile time and a long list of quotes
  // costs no set-up per row.
  static constexpr RecordTable kTable("struct QuoteWire", kFields);
  return kTable.read(value, out, error);
}

bool read_into(const nlohmann::json& value, TradeWire& out, std::string& error) {
  static constexpr std::array kFields{
      field<OptText, &TradeWire::symbol>("symbol"),
      field<OptNumber, &TradeWire::last>("last"),
      field<OptInteger, &TradeWire::volume>("volume"),
      field<OptInteger, &TradeWire::quantity>("quantity"),
      field<OptInteger, &TradeWire::time>("time"),
      field<OptInteger, &TradeWire::lastDirection>("lastDirection"),
  };
  static constexpr RecordTable kTable("struct TradeWire", kFields);
  return kTable.read(value, out, error);
}

// decode_summaries drops what is read here, but a failure still matters: it turns the message into
// Unhandled.
bool read_into(const nlohmann::json& value, SummaryWire& out, std::string& error) {
  static constexpr std::array kFields{
      field<OptText, &SummaryWire::symbol>("symbol"),
      field<OptNumber, &SummaryWire::dayHigh>("dayHigh"),
      field<OptNumber, &SummaryWire::dayLow>("dayLow"),
      field<OptNumber, &SummaryWire::dayOpen>("dayOpen"),
      field<OptNumber, &SummaryWire::dayClosePrice>("dayClosePrice"),
      field<OptNumber, &SummaryWire::prevDayClose>("prevDayClose"),
      field<OptInteger, &SummaryWire::openInterest>("openInterest"),
      field<OptInteger, &SummaryWire::quantity>("quantity"),
  };
  static constexpr RecordTable kTable("struct SummaryWire", kFields);
  return kTable.read(value, out, error);
}

// Only the id must be present. AnyJson keeps its value as sent, so a number and a string both
// pass, and to_account makes text of it later.
bool read_into(const nlohmann::json& value, DxTradeAccount& out, std::string& error) {
  static constexpr std::array kFields{
      field<AnyJson, &DxTradeAccount::id>("id", Presence::Required),
      field<OptText, &DxTradeAccount::accountCode>("accountCode"),
      field<OptBoolean, &DxTradeAccount::paperMoney>("paperMoney"),
      field<OptText, &DxTradeAccount::cashType>("cashType"),
      field<OptTextList, &DxTradeAccount::tradeAssetTypes>("tradeAssetTypes"),
      field<OptText, &DxTradeAccount::currency>("currency"),
  };
  static constexpr RecordTable kTable("struct DxTradeAccount", kFields);
  return kTable.read(value, out, error);
}

bool read_into(const nlohmann::json& value, AccountsBody& out, std::string& error) {
  static constexpr std::array kFields{
      field<OptRecord<DxTradeAccount>, &AccountsBody::currentAccount>("currentAccount"),
      field<RecordList<DxTradeAccount>, &AccountsBody::availableAccounts>("availableAccounts"),
  };
  static constexpr RecordTable kTable("struct AccountsBody", kFields);
  return kTable.read(value, out, error);
}

// A missing allMetrics is no read error; decode_account_metrics checks for it afterwards.
bool read_into(const nlohmann::json& value, AccountMetricsBody& out, std::string& error) {
  static constexpr std::array kFields{
      field<OptRecord<AccountMetrics>, &AccountMetricsBody::allMetrics>("allMetrics"),
  };
  static constexpr RecordTable kTable("struct AccountMetricsBody", kFields);
  return kTable.read(value, out, error);
}

// Here a missing key fails the read itself, unlike allMetrics above, so the decoder needs no check
// of its own.
bool read_into(const nlohmann::json& value, DefaultRoutesBody& out, std::string& error) {
  static constexpr std::array kFields{
      field<RouteMap, &DefaultRoutesBody::defaultRoutes>("defaultRoutes", Presence::Required),
  };
  static constexpr RecordTable kTable("struct DefaultRoutesBody", kFields);
  return kTable.read(value, out, error);
}

// Only the id changes its form. The other values are copied as optionals, so what the platform
// left out stays absent, and accountCode serves as the name.
Account to_account(const DxTradeAccount& account) {
  return Account{
      .id = json_as_text(account.id),
      .name = account.accountCode,
      .cash_type = account.cashType,
      .trade_asset_types = account.tradeAssetTypes,
      .currency = account.currency,
      .paper_money = account.paperMoney,
  };
}

}  // namespace quorvane
