#pragma once

namespace quorvane {

// The process exit statuses; the help text and the README list them.
enum ExitStatus : int {
  kExitSuccess = 0,
  kExitFailure = 1,
  kExitUsage = 2,
  // An order went out but no acknowledgement came in time: it may be working.
  kExitOutcomeUnknown = 3,
};

}  // namespace quorvane
