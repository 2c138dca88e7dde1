// Without a view on screen there is nothing to keep standard error away
// from: the log only takes the view's own lines, of which there are none.
#include "live/diagnostic_log.hpp"

namespace quorvane::tui {

namespace {

class UndivertedStandardError final : public DiagnosticLog {
 public:
  void line(std::string_view /*text*/) override {}
};

}  // namespace

Result<std::unique_ptr<DiagnosticLog>> DiagnosticLog::divert(
    const std::optional<std::string>& /*path*/) {
  return std::unique_ptr<DiagnosticLog>(std::make_unique<UndivertedStandardError>());
}

}  // namespace quorvane::tui
