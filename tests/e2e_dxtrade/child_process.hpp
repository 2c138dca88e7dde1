#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::testing {

// A program started in its own process group with its output in files.
class ChildProcess {
 public:
  // Starts argv[0] with the environment of this process changed by
  // `environment` (a value of nullopt removes the variable).
  ChildProcess(const std::vector<std::string>& argv,
               const std::map<std::string, std::optional<std::string>>& environment,
               const std::filesystem::path& stdout_file, const std::filesystem::path& stderr_file);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Ends the group if it still runs.
  ~ChildProcess();

  // The exit status, or nullopt when the time ran out (the group is then killed).
  std::optional<int> wait_for(std::chrono::milliseconds limit);
  void terminate();
  bool running();
  // The largest resident set the program itself reached, once it has ended.
  long peak_rss_kb() const { return peak_rss_kb_; }

 private:
  void reap(int status, const struct rusage& usage);

  pid_t pid_ = -1;
  std::optional<int> status_;
  long peak_rss_kb_ = 0;
};

std::string read_file(const std::filesystem::path& path);

}  // namespace quorvane::testing
