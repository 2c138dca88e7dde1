#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "broker/result.hpp"

namespace quorvane::tui {

// While the view is on screen nothing may write to the terminal behind it:
// standard error, where every diagnostic line of the program goes, is
// diverted into the debug log (appended, created 0600), or into nothing when
// there is none, and given back when this ends.
class DiagnosticLog {
 public:
  static Result<std::unique_ptr<DiagnosticLog>> divert(const std::optional<std::string>& path);
  virtual ~DiagnosticLog() = default;

  // One line of the view's own, "[tui] {text}", behind the time.
  virtual void line(std::string_view text) = 0;
};

}  // namespace quorvane::tui
