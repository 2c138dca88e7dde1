#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "models/record_json.hpp"
#include "models/records.hpp"

// Records that exist only in DXtrade push bodies, with their JSON readers.
// The readers follow models/record_json.hpp: read_into fills a record from
// its object or array form, read_record<T> / read_records<T> wrap it into a
// Result, e.g. read_records<QuoteWire>(body) for a QUOTE body.
namespace quorvane {

// One element of a QUOTE body.
struct QuoteWire {
  std::optional<std::string> symbol;
  std::optional<double> bid;
  std::optional<double> ask;
  std::optional<double> markPrice;
  std::optional<std::int64_t> date;
};

// One element of a TRADE body.
struct TradeWire {
  std::optional<std::string> symbol;
  std::optional<double> last;
  std::optional<std::int64_t> volume;
  std::optional<std::int64_t> quantity;
  std::optional<std::int64_t> time;
  std::optional<std::int64_t> lastDirection;
};

// One element of a SUMMARY body.
struct SummaryWire {
  std::optional<std::string> symbol;
  std::optional<double> dayHigh;
  std::optional<double> dayLow;
  std::optional<double> dayOpen;
  std::optional<double> dayClosePrice;
  std::optional<double> prevDayClose;
  std::optional<std::int64_t> openInterest;
  std::optional<std::int64_t> quantity;
};

// One trading account as the platform sends it. "id" must be present; its
// value may be of any JSON kind (null included).
struct DxTradeAccount {
  nlohmann::json id;
  std::optional<std::string> accountCode;
  std::optional<bool> paperMoney;
  std::optional<std::string> cashType;
  std::optional<std::vector<std::string>> tradeAssetTypes;
  std::optional<std::string> currency;
};

// The body of ACCOUNTS; "availableAccounts" may be absent but not null.
struct AccountsBody {
  std::optional<DxTradeAccount> currentAccount;
  std::vector<DxTradeAccount> availableAccounts;
};

// The body of ACCOUNT_METRICS.
struct AccountMetricsBody {
  std::optional<AccountMetrics> allMetrics;
};

// The body of ZARO_DEFAULT_BROKERAGE_ROUTING: account id to asset type to
// route name. "defaultRoutes" is required and may not be null.
struct DefaultRoutesBody {
  std::map<std::string, std::map<std::string, std::string>> defaultRoutes;
};

bool read_into(const nlohmann::json& value, QuoteWire& out, std::string& error);
bool read_into(const nlohmann::json& value, TradeWire& out, std::string& error);
bool read_into(const nlohmann::json& value, SummaryWire& out, std::string& error);
bool read_into(const nlohmann::json& value, DxTradeAccount& out, std::string& error);
bool read_into(const nlohmann::json& value, AccountsBody& out, std::string& error);
bool read_into(const nlohmann::json& value, AccountMetricsBody& out, std::string& error);
bool read_into(const nlohmann::json& value, DefaultRoutesBody& out, std::string& error);

// The Account a DxTradeAccount describes; its id is the "id" value as text
// (json_fields::json_as_text: null gives the empty text).
Account to_account(const DxTradeAccount& account);

}  // namespace quorvane
