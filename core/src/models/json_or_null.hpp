#pragma once

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>

namespace quorvane {

// An optional value as JSON of the writer's kind (sorted or ordered
// objects): absent values, and numbers that are not finite, are null; other
// values convert as the JSON type converts them (records through their
// to_json).
template <typename Json, typename T>
Json json_or_null(const std::optional<T>& value) {
  if (!value) {
    return nullptr;
  }
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(*value)) {
      return nullptr;
    }
  }
  return *value;
}

}  // namespace quorvane
