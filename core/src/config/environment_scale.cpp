/*
 * Reads a scale factor from the environment and applies it to waits. As the factor is at most 1,
 * it shortens waits and does not lengthen them, apart from the one-millisecond floor.
 */
#include "config/environment_scale.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quorvane {

Result<double> scale_from_environment(const char* variable) {
  const char* text = std::getenv(variable);
  if (text == nullptr || *text == '\0') {
    return 1.0;
  }
  char* end = nullptr;
  const double factor = std::strtod(text, &end);
  // The test on `end` refuses trailing text such as "0.5s", and also text without a number, where
  // strtod leaves `end` at the start.
  if (*end != '\0' || !std::isfinite(factor) || factor <= 0.0 || factor > 1.0) {
    return BrokerError::config(
        fmt::format("{} must be a number above 0 and at most 1, got \"{}\"", variable, text));
  }
  return factor;
}

// With factor 0.01, 30000 ms becomes 300 ms, while 20 ms rounds to 0 and is raised to 1 ms.
std::chrono::milliseconds scaled_wait(std::chrono::milliseconds wait, double factor) {
  // Never zero: a zero read timeout would turn waiting into spinning.
  return std::max(
      std::chrono::milliseconds(1),
      std::chrono::milliseconds(std::llround(static_cast<double>(wait.count()) * factor)));
}

}  // namespace quorvane
