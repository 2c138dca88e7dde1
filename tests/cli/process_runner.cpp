/*
 * Runs a program with redirected streams, gathers its output under one optional deadline and turns
 * its end into a ProcessResult. The child is spawned as leader of its own group; one loop then
 * reads both streams and, between reads, checks whether the requested signal is due. Once the
 * streams have closed, the end of the program is awaited without reaping it, and wait4 comes last.
 * That order matters: until it is reaped, its pid, which is also the group id, cannot be reused,
 * so signals sent to either reach the right processes.
 */
#include "process_runner.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace quorvane::testing {

namespace {

// Inherited entries named in a change are dropped first, then the changes that carry a value are
// added. A change without a value therefore just removes the variable.
std::vector<std::string> child_environment(const std::vector<EnvChange>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool changed = false;
    for (const EnvChange& change : changes) {
      // The "=" is part of the comparison, so a change to PATH compares the five characters
      // "PATH=" and leaves PATHEXT alone.
      changed = changed || text.compare(0, change.name.size() + 1, change.name + "=") == 0;
    }
    if (!changed) {
      entries.push_back(text);
    }
  }
  for (const EnvChange& change : changes) {
    if (change.value) {
      entries.push_back(change.name + "=" + *change.value);
    }
  }
  return entries;
}

// The pointers lead into the strings' own buffers, so `texts` must outlive the result and stay
// unchanged. The closing null marks the end of the list for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) {
    result.push_back(text.data());
  }
  result.push_back(nullptr);
  return result;
}

using Clock = std::chrono::steady_clock;

// Stands for "no deadline".
constexpr Clock::time_point kNever = Clock::time_point::max();

// Milliseconds poll may wait before the deadline; -1 without one.
int poll_timeout(Clock::time_point deadline) {
  // Tested first because the time left until kNever, counted in milliseconds, does not fit an int.
  if (deadline == kNever) {
    return -1;
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // A deadline already passed gives a negative count; it is raised to 0, as negative means "no
  // deadline" to the caller.
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// Sends the signal to the processes of group `group` named `name`.
void signal_named(pid_t group, const std::string& name, int signal) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid_text = entry.path().filename().string();
    // Process directories in /proc have purely numeric names; others, such as "self", are skipped.
    if (pid_text.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const pid_t pid = static_cast<pid_t>(std::stol(pid_text));
    std::string comm;
    std::getline(std::ifstream(entry.path() / "comm"), comm);
    // Linux keeps only 15 characters of a process name in comm, so the wanted name is cut alike:
    // "quorvane-write-loop" is compared as "quorvane-write-". If the process ended meanwhile, comm
    // stays empty and does not match.
    if (::getpgid(pid) == group && comm == name.substr(0, 15)) {
      ::kill(pid, signal);
    }
  }
}

// How often `look` runs while the program is silent.
constexpr int kLookIntervalMs = 20;

// Reads both streams until they close; false when the deadline came first.
// `look` runs with standard error so far after every read and every
// kLookIntervalMs.
bool read_both(int out_fd, int err_fd, Clock::time_point deadline, ProcessResult& result,
               const std::function<void(const std::string&)>& look) {
  std::array<pollfd, 2> fds = {{{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}}};
  std::array<std::string*, 2> sinks = {&result.out, &result.err};
  int open_count = 2;
  while (open_count > 0) {
    const int timeout = poll_timeout(deadline);
    // The wait is capped so that `look` also runs while the program is silent: with 300 ms left it
    // waits 20, with 5 left it waits 5, without a deadline 20.
    const int ready = ::poll(fds.data(), fds.size(),
                             timeout < 0 ? kLookIntervalMs : std::min(timeout, kLookIntervalMs));
    look(result.err);
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw std::runtime_error("poll failed");
    }
    if (Clock::now() >= deadline) {
      // The caller does not close these ends afterwards, so both ways out of the loop have to.
      // Output read so far stays in `result`.
      for (const pollfd& fd : fds) {
        if (fd.fd >= 0) {
          ::close(fd.fd);
        }
      }
      return false;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // Any event counts, not just POLLIN: a hang-up may come alone, and only the read below then
      // finds the end of the stream.
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      char buffer[4096];
      const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // Reached at end of file and on errors other than EINTR, such as the EIO of a terminal
        // whose program has ended. poll skips negative descriptors, so the slot can stay and the
        // indexes still match `sinks`.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  return true;
}

// Waits, without reaping it, until the program has ended; false when the
// deadline came first.
bool ended_by(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    siginfo_t info{};
    // WNOWAIT leaves the ended child for wait4, which needs its status and usage. Without a
    // deadline the call may block; with one it returns at once and is repeated every 5 ms.
    const int options = WEXITED | WNOWAIT | (deadline == kNever ? 0 : WNOHANG);
    // With WNOHANG, waitid also returns 0 when nothing has ended; si_pid is then still 0.
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, options) == 0 && info.si_pid == pid) {
      return true;
    }
    if (Clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A pseudo-terminal pair, or none; closed with the object.
class PseudoTerminal {
 public:
  PseudoTerminal() = default;
  explicit PseudoTerminal(const std::string& typed) {
    if (::openpty(&leader_, &follower_, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
    ::fcntl(leader_, F_SETFD, FD_CLOEXEC);
    ::fcntl(follower_, F_SETFD, FD_CLOEXEC);
    if (::write(leader_, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
      throw std::runtime_error("cannot type on the pseudo-terminal");
    }
  }
  ~PseudoTerminal() {
    for (const int fd : {leader_, follower_}) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
  }
  // A copy would close the same descriptors twice. run_process can still choose between two
  // temporaries, since the chosen one is built in place.
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int follower() const { return follower_; }

 private:
  int leader_ = -1;
  int follower_ = -1;
};

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const std::vector<EnvChange>& environment,
                          std::optional<std::chrono::milliseconds> limit,
                          const std::optional<std::string>& terminal_input,
                          const std::optional<SignalWhen>& signal_when, bool error_is_terminal) {
  int out_pipe[2];
  int err_pipe[2];
  // Close-on-exec keeps these descriptors out of the new program, which gets only the duplicates
  // on 1 and 2. A stray write end there could keep a stream from ending.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (error_is_terminal) {
    // Read from the leader; the child alone holds the follower once it runs,
    // so the leader ends (EIO) when the program does.
    if (::openpty(&err_pipe[0], &err_pipe[1], nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
    ::fcntl(err_pipe[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(err_pipe[1], F_SETFD, FD_CLOEXEC);
  } else if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The typed text waits in the terminal's input queue until the program
  // reads it, as a user's answer typed ahead would.
  const PseudoTerminal terminal =
      terminal_input ? PseudoTerminal(*terminal_input) : PseudoTerminal();
  if (terminal_input) {
    posix_spawn_file_actions_adddup2(&actions, terminal.follower(), 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  // Its own group, so a run past the limit ends together with its children.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group whose id is the child's pid; signal_named and the kill at the limit
  // rely on that.
  posix_spawnattr_setpgroup(&attributes, 0);

  // These vectors own the text that argv and envp point into, so they are named and live past the
  // spawn.
  std::vector<std::string> argv_texts = {program};
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env_texts = child_environment(environment);
  std::vector<char*> argv = pointers(argv_texts);
  std::vector<char*> envp = pointers(env_texts);

  // Taken before the spawn, so the limit and the elapsed time include the start-up.
  const auto started = Clock::now();
  pid_t pid = 0;
  const int spawned =
      ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  // The write ends held here are closed next, whether or not the spawn worked: with one still
  // open, reading would never reach the end.
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (spawned != 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    // posix_spawn returns the error number itself, so that is used and not errno.
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
  }

  ProcessResult result;
  const Clock::time_point deadline = limit ? started + *limit : kNever;
  bool signalled = false;
  const auto send_signal = [&](const std::string& err) {
    if (!signal_when || signalled) {
      return;
    }
    if (signal_when->file) {
      std::ostringstream text;
      // Read afresh at every look; as long as the file does not exist the text is empty and the
      // search goes on.
      text << std::ifstream(*signal_when->file).rdbuf();
      if (text.str().find(signal_when->text) == std::string::npos) {
        return;
      }
    } else if (err.find(signal_when->text) == std::string::npos) {
      return;
    }
    // Latched so that later looks, which still find the text, do not signal again.
    signalled = true;
    if (signal_when->program_name.empty()) {
      ::kill(pid, signal_when->signal);
    } else {
      signal_named(pid, signal_when->program_name, signal_when->signal);
    }
  };
  // Closed streams do not prove that the program ended, so both waits share the deadline. The
  // negative pid kills the whole group, including children that hold the streams open.
  if (!read_both(out_pipe[0], err_pipe[0], deadline, result, send_signal) ||
      !ended_by(pid, deadline)) {
    ::kill(-pid, SIGKILL);
    result.timed_out = true;
  }
  int status = 0;
  struct rusage usage {};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  // A run killed by SIGKILL, signal 9, gives 137.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.peak_rss_kb = usage.ru_maxrss;
  return result;
}

namespace {

// The first sign of a crash in a program's standard error, if any.
std::optional<std::string> crash_sign(const std::string& error_output) {
  // Matched as substrings in this order, so the sign returned is the first of the list that
  // occurs, wherever it stands in the text.
  for (const char* sign : {"Sanitizer", "runtime error:", "terminate called"}) {
    if (error_output.find(sign) != std::string::npos) {
      return sign;
    }
  }
  return std::nullopt;
}

}  // namespace

void expect_fault_outcome(const ProcessResult& run, int exit_status, bool on_output,
                          const std::string& text) {
  EXPECT_FALSE(run.timed_out) << run.err;
  EXPECT_EQ(run.exit_status, exit_status) << run.out << run.err;
  const std::string& told = on_output ? run.out : run.err;
  EXPECT_NE(told.find(text), std::string::npos) << run.out << run.err;
  // Standard error is searched for crash signs even when the expected text belongs on standard
  // output.
  EXPECT_EQ(crash_sign(run.err), std::nullopt) << run.err;
}

}  // namespace quorvane::testing
