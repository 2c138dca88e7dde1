#include "main/main_flow.hpp"

int main(int argc, char* argv[]) {
  return quorvane::run_quorvane_cli(argc, argv);
}
