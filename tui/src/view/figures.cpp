/*
 * Formats numbers as the short texts the view shows. Prices, amounts, quantities and ages that are
 * missing give an empty text, as do doubles that are not finite. Results are rounded first and
 * tidied as text afterwards, so signs and zeros follow what is shown.
 */
#include "view/figures.hpp"

#include <fmt/format.h>

#include <cmath>

namespace quorvane::tui {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;

std::string grouped(const std::string& digits) {
  std::string out;
  const std::size_t count = digits.size();
  for (std::size_t i = 0; i < count; ++i) {
    // A comma goes in where a multiple of three digits remains: 1234567 gets them before the 2 and
    // the 5.
    if (i > 0 && (count - i) % 3 == 0) {
      out += ',';
    }
    out += digits[i];
  }
  return out;
}

}  // namespace

std::string price_figure(std::optional<double> price, int decimals) {
  if (!price || !std::isfinite(*price)) {
    return "";
  }
  return fmt::format("{:.{}f}", *price, decimals);
}

std::string money_figure(std::optional<double> amount) {
  if (!amount || !std::isfinite(*amount)) {
    return "";
  }
  const std::string fixed = fmt::format("{:.2f}", std::fabs(*amount));
  const std::size_t point = fixed.find('.');
  // The rounded text decides, so -0.004 shows as 0.00 without a minus.
  const bool negative = *amount < 0 && fixed != "0.00";
  return (negative ? "-" : "") + grouped(fixed.substr(0, point)) + fixed.substr(point);
}

std::string signed_money_figure(std::optional<double> amount) {
  const std::string text = money_figure(amount);
  return text.empty() || text[0] == '-' || text == "0.00" ? text : "+" + text;
}

std::string quantity_figure(std::optional<double> quantity) {
  if (!quantity || !std::isfinite(*quantity)) {
    return "";
  }
  std::string text = fmt::format("{:.6f}", *quantity);
  // The point stops the stripping: 100.000000 becomes "100." and then "100", while 1.500000
  // becomes "1.5".
  while (text.back() == '0') {
    text.pop_back();
  }
  if (text.back() == '.') {
    text.pop_back();
  }
  return text == "-0" ? "0" : text;
}

std::string age_figure(std::optional<std::int64_t> age_ms) {
  // A time up to a second ahead, as from clocks slightly apart, shows as 0s; further ahead shows
  // nothing.
  if (!age_ms || *age_ms < -1000) {
    return "";
  }
  const std::int64_t seconds = std::max<std::int64_t>(0, *age_ms) / 1000;
  if (seconds < 60) {
    return fmt::format("{}s", seconds);
  }
  if (seconds < 3600) {
    return fmt::format("{}m", seconds / 60);
  }
  if (seconds < 86400) {
    return fmt::format("{}h", seconds / 3600);
  }
  return fmt::format("{}d", seconds / 86400);
}

std::string clock_figure(std::int64_t epoch_ms) {
  // Adding a day keeps times before the epoch in range: -1000 gives 23:59:59. The time is UTC.
  const std::int64_t of_day = ((epoch_ms % kMsPerDay) + kMsPerDay) % kMsPerDay / 1000;
  return fmt::format("{:02}:{:02}:{:02}", of_day / 3600, of_day / 60 % 60, of_day % 60);
}

}  // namespace quorvane::tui
