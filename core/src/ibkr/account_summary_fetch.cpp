/*
 * Requests the account summary for the tags listed here and folds its rows into one
 * AccountMetrics. The rows are first gathered in a map from tag to number, and the metrics are
 * filled only after the subscription has ended without an error.
 */
#include <iterator>
#include <string_view>
#include <unordered_map>

#include "ibkr/account_fetch.hpp"
#include "ibkr/number_text.hpp"

namespace quorvane::ibkr {

std::vector<std::string> account_summary_tags() {
  // No static object: stream threads may still ask while the process exits.
  static constexpr std::string_view kTags[] = {
      "AccountType",
      "NetLiquidation",
      "TotalCashValue",
      "SettledCash",
      "AccruedCash",
      "BuyingPower",
      "EquityWithLoanValue",
      "PreviousEquityWithLoanValue",
      "GrossPositionValue",
      "RegTEquity",
      "RegTMargin",
      "SMA",
      "InitMarginReq",
      "MaintMarginReq",
      "AvailableFunds",
      "ExcessLiquidity",
      "Cushion",
      "FullInitMarginReq",
      "FullMaintMarginReq",
      "FullAvailableFunds",
      "FullExcessLiquidity",
      "LookAheadNextChange",
      "LookAheadInitMarginReq",
      "LookAheadMaintMarginReq",
      "LookAheadAvailableFunds",
      "LookAheadExcessLiquidity",
      "HighestSeverity",
      "DayTradesRemaining",
      "Leverage",
      "$LEDGER:ALL",
  };
  // Copies the constexpr views into strings the caller owns.
  return {std::begin(kTags), std::end(kTags)};
}

std::optional<AccountMetrics> fetch_account_summary(tws::Client& client,
                                                    const std::string& account) {
  auto subscription = client.account_summary("All", account_summary_tags());
  if (!subscription) {
    return std::nullopt;
  }
  // Currencies are ignored: a tag reported per currency keeps its last value.
  std::unordered_map<std::string, double> values;
  while (auto item = subscription->take()) {
    // Group "All" can bring rows of other accounts the login sees, and their values must not mix
    // with this one's.
    if (item->account != account) {
      continue;
    }
    // Rows whose value is text, such as AccountType, give no number and are dropped.
    if (const auto number = parse_number(item->value)) {
      values[item->tag] = *number;
    }
  }
  // An answer cut short (silence, a lost connection) is a failed fetch, not
  // a smaller account.
  if (values.empty() || subscription->error()) {
    // Also reached when no row named the account; after an error, the values gathered so far are
    // thrown away.
    return std::nullopt;
  }
  // A tag that never arrived gives nothing rather than 0, so a missing figure stays distinct from
  // a real zero.
  const auto tag = [&](const char* name) -> std::optional<double> {
    const auto found = values.find(name);
    return found == values.end() ? std::nullopt : std::optional<double>(found->second);
  };
  AccountMetrics metrics;
  metrics.availableFunds = tag("AvailableFunds");
  // This tag and RealizedPnL are not requested by name: they come with the $LEDGER:ALL rows, one
  // per currency, so the last row taken decides the value.
  metrics.openPl = tag("UnrealizedPnL");
  metrics.equity = tag("EquityWithLoanValue");
  metrics.initialMargin = tag("InitMarginReq");
  metrics.maintenanceMargin = tag("MaintMarginReq");
  metrics.netLiquidation = tag("NetLiquidation");
  metrics.cashWithoutLoan = tag("TotalCashValue");
  metrics.stockBuyingPower = tag("BuyingPower");
  metrics.dayClosedPl = tag("RealizedPnL");
  return metrics;
}

}  // namespace quorvane::ibkr
