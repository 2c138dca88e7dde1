// Interrupts on Windows: the console's Ctrl-C and Ctrl-Break count as
// SIGINT, its close, logoff and shutdown events as SIGTERM.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "terminal/console_events.hpp"
#include "terminal/interrupt_signals.hpp"

namespace quorvane {

namespace {

std::atomic<int> caught_signal{0};

// Set while no command is handling an interrupt: manual-reset, made once and
// kept for the process's life, so a handler still waiting never sees it
// closed.
HANDLE handling_done() {
  static const HANDLE done = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);
  return done;
}

}  // namespace

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI handle_console_event(DWORD event) {
  int none = 0;
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    return caught_signal.compare_exchange_strong(none, SIGINT) ? TRUE : FALSE;
  }
  // Also after an earlier Ctrl-C: the process ends when this returns, so it
  // returns once that interrupt's outcome is journalled.
  caught_signal.compare_exchange_strong(none, SIGTERM);
  ::WaitForSingleObject(handling_done(), kConsoleCloseWait);
  return TRUE;
}

InterruptCatch::InterruptCatch() {
  caught_signal = 0;
  ::ResetEvent(handling_done());
  ::SetConsoleCtrlHandler(handle_console_event, TRUE);
}

InterruptCatch::~InterruptCatch() {
  ::SetConsoleCtrlHandler(handle_console_event, FALSE);
  caught_signal = 0;
  ::SetEvent(handling_done());
}

int caught_interrupt() {
  return caught_signal;
}

}  // namespace quorvane
