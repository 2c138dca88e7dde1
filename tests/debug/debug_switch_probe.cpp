// Answers debug_enabled for each area named on the command line, one line
// each ("state=on"); "set=VALUE" and "unset" change QUORVANE_DEBUG on the way.
#include <cstdlib>
#include <iostream>
#include <string>

#include "debug/debug_switch.hpp"

int main(int argc, char* argv[]) {
  using quorvane::DebugArea;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word.rfind("set=", 0) == 0) {
      ::setenv("QUORVANE_DEBUG", word.c_str() + 4, 1);
      continue;
    }
    if (word == "unset") {
      ::unsetenv("QUORVANE_DEBUG");
      continue;
    }
    const DebugArea area = word == "state"  ? DebugArea::State
                           : word == "push" ? DebugArea::Push
                                            : DebugArea::Rest;
    std::cout << word << '=' << (quorvane::debug_enabled(area) ? "on" : "off") << '\n';
  }
  return 0;
}
