#pragma once

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>

#include "models/optional_text.hpp"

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

template <typename Json>
Json json_or_null(const OptionalText& value) {
  if (!value) {
    return nullptr;
  }
  return std::string(*value);
}

}  // namespace quorvane
