#include "tws/records.hpp"

#include <charconv>
#include <string_view>

#include "tws/wire.hpp"

namespace tws {
namespace {

// Order warnings that come with an order id but leave the order working:
// 399 (held until the exchange opens, or other order-message warnings) and
// 404 (held while shares are located for a short sale).
constexpr int kOrderMessageWarning = 399;
constexpr int kHeldForLocate = 404;
// A ticker not subscribed but shown delayed data, and one of which part of
// the data is not subscribed.
constexpr int kDelayedDataShown = 10167;
constexpr int kPartlyNotSubscribed = 10090;

std::optional<double> figure(std::string_view text) {
  if (text.empty()) {
    return std::nullopt;
  }
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value == kUnsetDouble) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> figure(std::optional<double> value) {
  return value == kUnsetDouble ? std::nullopt : value;
}

}  // namespace

bool is_informational(int code) {
  // 1100-1102: connectivity lost and restored; 2100-2199: warnings such as the
  // market-data farm notices 2103-2106, 2157 and 2158.
  return (code >= 1100 && code <= 1102) || (code >= 2100 && code <= 2199);
}

bool is_order_warning(int code) {
  return is_informational(code) || code == kOrderMessageWarning || code == kHeldForLocate;
}

bool is_market_data_warning(int code) {
  return is_informational(code) || code == kDelayedDataShown || code == kPartlyNotSubscribed;
}

OrderPreview preview_of(const OrderState& state) {
  OrderPreview preview;
  preview.initMarginBefore = figure(state.initMarginBefore);
  preview.maintMarginBefore = figure(state.maintMarginBefore);
  preview.equityWithLoanBefore = figure(state.equityWithLoanBefore);
  preview.initMarginChange = figure(state.initMarginChange);
  preview.maintMarginChange = figure(state.maintMarginChange);
  preview.equityWithLoanChange = figure(state.equityWithLoanChange);
  preview.initMarginAfter = figure(state.initMarginAfter);
  preview.maintMarginAfter = figure(state.maintMarginAfter);
  preview.equityWithLoanAfter = figure(state.equityWithLoanAfter);
  preview.commission = figure(state.commission);
  preview.minCommission = figure(state.minCommission);
  preview.maxCommission = figure(state.maxCommission);
  preview.commissionCurrency = state.commissionCurrency;
  preview.warningText = state.warningText;
  return preview;
}

}  // namespace tws
