#include <signal.h>

#include <csignal>

#include "terminal/interrupt_signals.hpp"

namespace quorvane {

namespace {

volatile std::sig_atomic_t caught_signal = 0;
struct sigaction earlier_interrupt {};
struct sigaction earlier_termination {};

// Only async-signal-safe calls here: a second signal while the first is
// handled gets the default action, which ends the process.
void note_signal(int signal) {
  if (caught_signal != 0) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  caught_signal = signal;
}

}  // namespace

InterruptCatch::InterruptCatch() {
  caught_signal = 0;
  struct sigaction action {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls resume: the waits look at the flag themselves.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, &earlier_interrupt);
  ::sigaction(SIGTERM, &action, &earlier_termination);
}

InterruptCatch::~InterruptCatch() {
  ::sigaction(SIGINT, &earlier_interrupt, nullptr);
  ::sigaction(SIGTERM, &earlier_termination, nullptr);
  caught_signal = 0;
}

int caught_interrupt() {
  return caught_signal;
}

}  // namespace quorvane
