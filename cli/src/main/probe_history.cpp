#include "main/probe_history.hpp"

#include <iostream>

namespace quorvane {

int run_probe_history(BrokerConnection&) {
  std::cerr << "probe-history is not available yet\n";
  return 1;
}

}  // namespace quorvane
