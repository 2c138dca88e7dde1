// Interrupts on Windows: the console's Ctrl-C and Ctrl-Break count as
// SIGINT, its close, logoff and shutdown events as SIGTERM.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "terminal/interrupt_signals.hpp"

namespace quorvane {

namespace {

std::atomic<int> caught_signal{0};

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI note_event(DWORD event) {
  const int signal = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
  int none = 0;
  // A second event while the first is handled takes the default: the end.
  return caught_signal.compare_exchange_strong(none, signal) ? TRUE : FALSE;
}

}  // namespace

InterruptCatch::InterruptCatch() {
  caught_signal = 0;
  ::SetConsoleCtrlHandler(note_event, TRUE);
}

InterruptCatch::~InterruptCatch() {
  ::SetConsoleCtrlHandler(note_event, FALSE);
  caught_signal = 0;
}

int caught_interrupt() {
  return caught_signal;
}

}  // namespace quorvane
