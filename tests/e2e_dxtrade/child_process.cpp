/*
 * Starts a program with fork and execve, sends its output to two files and collects its exit
 * status. Once the child is reaped, status_ is set, and running(), wait_for() and the destructor
 * all rely on it to leave the process id alone from then on. Reaping happens inside running(), so
 * polling it is what notices the end of the program.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace quorvane::testing {

namespace {

// Copies this process's variables into a map, applies the changes and flattens the map to
// NAME=value strings, so a name occurs once and a change replaces the inherited value.
std::vector<std::string> merged_environment(
    const std::map<std::string, std::optional<std::string>>& changes) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    // Splits at the first equals sign, so "A=b=c" gives the name A and the value "b=c".
    const auto equals = text.find('=');
    if (equals != std::string::npos) {
      variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
  }
  for (const auto& [name, value] : changes) {
    if (value) {
      variables[name] = *value;
    } else {
      variables.erase(name);
    }
  }
  std::vector<std::string> merged;
  for (const auto& [name, value] : variables) {
    merged.push_back(name + "=" + value);
  }
  return merged;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::optional<std::string>>& environment,
                           const std::filesystem::path& stdout_file,
                           const std::filesystem::path& stderr_file) {
  // Has to stay alive until execve, because env_pointers points into these strings.
  const std::vector<std::string> env = merged_environment(environment);
  std::vector<char*> arg_pointers;
  for (const auto& arg : argv) {
    arg_pointers.push_back(const_cast<char*>(arg.c_str()));
  }
  arg_pointers.push_back(nullptr);
  std::vector<char*> env_pointers;
  for (const auto& entry : env) {
    env_pointers.push_back(const_cast<char*>(entry.c_str()));
  }
  env_pointers.push_back(nullptr);

  // Opened before the fork so that a failure can be thrown to the caller.
  const int out = ::open(stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = ::open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int null_in = ::open("/dev/null", O_RDONLY);
  if (out < 0 || err < 0 || null_in < 0) {
    throw std::runtime_error("cannot open the output files of a child process");
  }
  // If execve fails, the child leaves with 127, which the parent then sees as an ordinary exit
  // status.
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setpgid(0, 0);
    ::dup2(null_in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execve(arg_pointers[0], arg_pointers.data(), env_pointers.data());
    ::_exit(127);
  }
  ::close(out);
  ::close(err);
  ::close(null_in);
  if (pid_ < 0) {
    throw std::runtime_error("fork failed");
  }
  ::setpgid(pid_, pid_);
}

ChildProcess::~ChildProcess() {
  if (running()) {
    ::kill(-pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

void ChildProcess::reap(int status, const struct rusage& usage) {
  // A program ended by a signal reports 128 plus the signal number, as shells do: SIGKILL, 9,
  // gives 137.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  peak_rss_kb_ = usage.ru_maxrss;
}

bool ChildProcess::running() {
  if (status_ || pid_ <= 0) {
    return false;
  }
  int status = 0;
  struct rusage usage {};
  // With WNOHANG, wait4 returns 0 while the child still runs. It is used instead of waitpid
  // because it also gives the resource usage of this one child.
  if (::wait4(pid_, &status, WNOHANG, &usage) == pid_) {
    reap(status, usage);
    return false;
  }
  return true;
}

std::optional<int> ChildProcess::wait_for(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // running() is asked before the clock, so a program that has already ended gives its status even
  // when the limit is zero.
  while (running()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(-pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      // Marks the child as reaped, so later calls neither wait for nor signal this process id
      // again.
      status_ = -1;
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status_;
}

// Asks the program itself to stop, not its group, and returns at once; wait_for() collects the
// status.
void ChildProcess::terminate() {
  if (running()) {
    ::kill(pid_, SIGTERM);
  }
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace quorvane::testing
