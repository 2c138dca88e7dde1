#pragma once

#include <string>
#include <vector>

namespace quorvane {

// The command line as UTF-8 texts in the shape main() hands on.
class ProgramArguments {
 public:
  explicit ProgramArguments(std::vector<std::string> texts);
  ProgramArguments(const ProgramArguments&) = delete;
  ProgramArguments& operator=(const ProgramArguments&) = delete;
  int count() const { return static_cast<int>(texts_.size()); }
  char** values() { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

// What the process sets up before anything else runs, and its arguments
// (one file per platform). POSIX systems: the arguments as given. Windows:
// the console speaks UTF-8 and the standard streams pass bytes unchanged,
// and the arguments come from the UTF-16 command line.
ProgramArguments start_process(int argc, char* argv[]);

}  // namespace quorvane
