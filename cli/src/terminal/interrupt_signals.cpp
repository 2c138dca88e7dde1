/*
 * Gives a noted signal its exit status and name; any number except SIGTERM is named SIGINT.
 */
#include "terminal/interrupt_signals.hpp"

#include <csignal>

namespace quorvane {

int interrupt_exit_status(int signal) {
  return 128 + signal;
}

const char* interrupt_name(int signal) {
  return signal == SIGTERM ? "SIGTERM" : "SIGINT";
}

}  // namespace quorvane
