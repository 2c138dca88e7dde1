#include <ctime>  // localtime_r, tzset

#include "time/machine_utc_offset.hpp"

namespace quorvane {

std::optional<std::chrono::seconds> machine_utc_offset(
    std::chrono::system_clock::time_point instant) {
  const std::time_t seconds =
      std::chrono::floor<std::chrono::seconds>(instant.time_since_epoch()).count();
  // localtime_r need not look at TZ again; tzset makes it.
  ::tzset();
  std::tm parts{};
  if (::localtime_r(&seconds, &parts) == nullptr) {
    return std::nullopt;
  }
  return std::chrono::seconds(parts.tm_gmtoff);
}

}  // namespace quorvane
