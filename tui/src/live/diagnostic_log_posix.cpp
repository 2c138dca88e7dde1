/*
 * Points file descriptor 2 at the debug log or /dev/null and keeps a duplicate of the old one to
 * restore it. divert does the switch and hands the duplicate to a DivertedStandardError, whose
 * destructor switches back. line writes to descriptor 2 directly, past the stdio and iostream
 * buffers.
 */
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "live/diagnostic_log.hpp"
#include "view/figures.hpp"

namespace quorvane::tui {

namespace {

class DivertedStandardError final : public DiagnosticLog {
 public:
  DivertedStandardError(int saved, bool logging) : saved_(saved), logging_(logging) {}

  ~DivertedStandardError() override {
    // Flushed before the switch back, so that text still buffered lands in the log and not on the
    // terminal.
    std::cerr.flush();
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }

  void line(std::string_view text) override {
    // Without a log, descriptor 2 is /dev/null, so the formatting is spared.
    if (!logging_) {
      return;
    }
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // One write, so that lines of other threads never cut into it.
    const std::string whole =
        fmt::format("{}.{:03} [tui] {}\n", clock_figure(now), now % 1000, text);
    // A line that cannot be written is lost without disturbing the view.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, whole.data(), whole.size());
  }

 private:
  int saved_;
  bool logging_;
};

}  // namespace

Result<std::unique_ptr<DiagnosticLog>> DiagnosticLog::divert(
    const std::optional<std::string>& path) {
  const int target = path ? ::open(path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600)
                          : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (target < 0) {
    return BrokerError::io(fmt::format("Cannot open the debug log {}: {}",
                                       path.value_or("/dev/null"), std::strerror(errno)));
  }
  // Text buffered before the diversion still belongs to the old standard error.
  std::cerr.flush();
  std::fflush(stderr);
  // The duplicate gets a number of 3 or more, clear of the standard streams, and is closed on
  // exec, so child programs do not inherit it.
  const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved < 0 || ::dup2(target, STDERR_FILENO) < 0) {
    // Saved because the close calls below may change errno.
    const int error = errno;
    ::close(target);
    if (saved >= 0) {
      ::close(saved);
    }
    return BrokerError::io(fmt::format("Cannot divert standard error: {}", std::strerror(error)));
  }
  ::close(target);
  return std::unique_ptr<DiagnosticLog>(
      std::make_unique<DivertedStandardError>(saved, path.has_value()));
}

}  // namespace quorvane::tui
