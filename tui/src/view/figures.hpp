#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvane::tui {

// The figures of the view, as short as they can be read.

// A price with the decimals given; "" when absent.
std::string price_figure(std::optional<double> price, int decimals);
// A money amount with thousands separators and two decimals: "-1,234.50".
std::string money_figure(std::optional<double> amount);
// A signed money amount: "+12.00", "-3.50".
std::string signed_money_figure(std::optional<double> amount);
// A quantity without trailing zeros: "10", "2.5", "-7".
std::string quantity_figure(std::optional<double> quantity);
// An age: "5s", "12m", "3h", "2d"; "" when unknown or in the future by more
// than a second.
std::string age_figure(std::optional<std::int64_t> age_ms);
// The time of day of epoch milliseconds, UTC: "23:05:01".
std::string clock_figure(std::int64_t epoch_ms);

}  // namespace quorvane::tui
