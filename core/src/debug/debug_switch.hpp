#pragma once

namespace quorvane {

// The library areas whose diagnostic lines QUORVANE_DEBUG turns on. Each area
// reads the variable once, at its first query, and keeps the answer.
enum class DebugArea {
  State,  // "[state]"
  Push,   // "[ws]"
  Rest,   // "[connect]", "[instruments]", "[quotes]", "[orders]", "[sls]"
};

bool debug_enabled(DebugArea area);

}  // namespace quorvane
