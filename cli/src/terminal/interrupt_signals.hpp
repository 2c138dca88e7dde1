#pragma once

namespace quorvane {

// While one lives, an interrupt (Ctrl-C: SIGINT) or a termination request
// (SIGTERM; on Windows the console's Ctrl-C and close events) no longer ends
// the process at once: it is noted, the waits that look at
// caught_interrupt() end early, and the command says what it knows, journals
// it and ends with interrupt_exit_status(). A second one while the first is
// still being handled ends the process as it would have. One file per
// platform: interrupt_signals_posix.cpp, interrupt_signals_windows.cpp; the
// texts and statuses below are shared, in interrupt_signals.cpp.
class InterruptCatch {
 public:
  InterruptCatch();
  // The earlier handling is back; a noted interrupt is forgotten.
  ~InterruptCatch();
  InterruptCatch(const InterruptCatch&) = delete;
  InterruptCatch& operator=(const InterruptCatch&) = delete;
};

// The signal number noted since the living InterruptCatch began, or 0.
int caught_interrupt();

// The exit status after that signal, as a shell reports a process it ended:
// 128 + the signal number (130 for SIGINT, 143 for SIGTERM).
int interrupt_exit_status(int signal);

// "SIGINT", "SIGTERM".
const char* interrupt_name(int signal);

}  // namespace quorvane
