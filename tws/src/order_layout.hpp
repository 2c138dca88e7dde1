#pragma once

// What decides the shape of the order sections that both the place-order
// request and the open-order message carry.

#include <string_view>

namespace tws {

// The kinds of order condition; each has its own fields on the wire.
enum ConditionType {
  kPrice = 1,
  kTime = 3,
  kMargin = 4,
  kExecution = 5,
  kVolume = 6,
  kPercent = 7
};

// Pegged-to-benchmark orders carry five more fields before the conditions.
inline bool is_peg_bench(std::string_view order_type) {
  return order_type == "PEG BENCH" || order_type == "PEGBENCH";
}

}  // namespace tws
