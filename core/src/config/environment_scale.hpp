#pragma once

#include <chrono>

#include "broker/result.hpp"

namespace quorvane {

// Names the variable that scales every bound on a silent peer: the HTTP
// connect and stall bounds, each step of opening the push socket, and the TWS
// connect, handshake and answer bounds (a positive number, at most 1). Meant
// for tests against the local sandbox, so that a peer that never answers
// fails a run in a moment instead of half a minute.
inline constexpr const char* kTimeoutScaleVariable = "QUORVANE_TIMEOUT_SCALE";

// The factor a scale variable names, 1 when it is unset or empty; a Config
// error when it is not a number above 0 and at most 1.
Result<double> scale_from_environment(const char* variable);

// A wait multiplied by the factor, at least one millisecond.
std::chrono::milliseconds scaled_wait(std::chrono::milliseconds wait, double factor);

}  // namespace quorvane
