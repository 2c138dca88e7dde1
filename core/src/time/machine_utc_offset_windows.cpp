#include <ctime>  // _localtime64_s, _mkgmtime64, _tzset

#include "time/machine_utc_offset.hpp"

namespace quorvane {

std::optional<std::chrono::seconds> machine_utc_offset(
    std::chrono::system_clock::time_point instant) {
  const __time64_t seconds =
      std::chrono::floor<std::chrono::seconds>(instant.time_since_epoch()).count();
  ::_tzset();
  std::tm parts{};
  if (::_localtime64_s(&parts, &seconds) != 0) {
    return std::nullopt;
  }
  // The local wall time read back as if it were UTC, less the instant.
  const __time64_t wall = ::_mkgmtime64(&parts);
  if (wall == -1) {
    return std::nullopt;
  }
  return std::chrono::seconds(wall - seconds);
}

}  // namespace quorvane
