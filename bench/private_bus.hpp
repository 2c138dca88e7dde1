#pragma once

#include <unistd.h>

#include <cstdlib>
#include <vector>

// The benchmarks that log in keep the session secrets in a keyring of their
// own: run again under scripts/with-secret-service.sh, which starts a private
// bus with a Secret Service on it and marks it with QUORVANE_PRIVATE_BUS.
// Returns only in that run; exits with 127 when the script cannot be run.
inline void run_on_private_bus(int argc, char** argv) {
  if (std::getenv("QUORVANE_PRIVATE_BUS") != nullptr) {
    return;
  }
  std::vector<char*> args = {const_cast<char*>(QUORVANE_SECRET_SERVICE_SCRIPT)};
  args.insert(args.end(), argv, argv + argc);
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  std::exit(127);
}
