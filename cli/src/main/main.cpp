/*
 * Sets up the process first, then runs the command on its arguments.
 */
#include "main/main_flow.hpp"
#include "main/process_start.hpp"

int main(int argc, char* argv[]) {
  quorvane::ProgramArguments arguments = quorvane::start_process(argc, argv);
  return quorvane::run_quorvane_cli(arguments.count(), arguments.values());
}
