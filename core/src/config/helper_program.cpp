/*
 * Runs another program, feeds it `input` on standard input and returns what it prints on standard
 * output. run_helper_program makes a socket pair and spawns the child on one end, converse
 * exchanges data on the other until the child's side closes, and wait_for collects the exit
 * status. A program that cannot be started gives an Io error and one that ends badly a Config
 * error.
 */
#include "config/helper_program.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "config/file_descriptor.hpp"

extern char** environ;

namespace quorvane {

namespace {

// Reads errno, so it must directly follow the failed call.
bool interrupted_or_busy() {
  return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
}

// Writes `input` and reads the output at the same time, so a helper that
// answers before it has read everything cannot deadlock with us. A socket
// rather than pipes carries both directions, and MSG_NOSIGNAL keeps a helper
// that stopped reading from raising SIGPIPE in this process.
std::string converse(int fd, const std::string& input) {
  std::string output;
  std::size_t sent = 0;
  bool writing = true;
  // Closing the write side at once lets a helper that reads its input to the end see that there is
  // none.
  if (input.empty()) {
    ::shutdown(fd, SHUT_WR);
    writing = false;
  }
  for (;;) {
    // POLLOUT is asked for only while input remains; an idle socket is nearly always writable, so
    // poll would return at once and the loop would spin.
    pollfd events{fd, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0};
    if (::poll(&events, 1, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return output;
    }
    if (writing && (events.revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      // MSG_DONTWAIT may send only a part: after 10 of 25 bytes, `sent` is 10 and the next round
      // offers the other 15.
      const ssize_t count =
          ::send(fd, input.data() + sent, input.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (count > 0) {
        sent += static_cast<std::size_t>(count);
      }
      // A helper that stopped reading ends only the writing; its output is still collected.
      if (sent == input.size() || (count < 0 && !interrupted_or_busy())) {
        ::shutdown(fd, SHUT_WR);
        writing = false;
      }
    }
    if ((events.revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
      char buffer[4096];
      const ssize_t count = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (count > 0) {
        output.append(buffer, static_cast<std::size_t>(count));
      } else if (count == 0 || !interrupted_or_busy()) {
        // Reached at the end of the output or on a real error. Either way the text so far is
        // returned, and the exit status decides whether the caller uses it.
        return output;
      }
    }
  }
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

std::string describe_ending(int status) {
  if (WIFEXITED(status)) {
    return fmt::format("it ended with status {}", WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    return fmt::format("it was ended by signal {}", WTERMSIG(status));
  }
  return "it ended abnormally";
}

}  // namespace

Result<std::string> run_helper_program(const std::filesystem::path& program,
                                       const std::string& input) {
  const std::string path = program.string();
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return BrokerError::io(fmt::format("Cannot run {}: {}", path, std::strerror(errno)));
  }
  FileDescriptor ours(ends[0]);
  FileDescriptor theirs(ends[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates on standard input and output lose the close-on-exec flag and survive into the
  // helper, while both original descriptors close there.
  posix_spawn_file_actions_adddup2(&actions, theirs.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, theirs.get(), STDOUT_FILENO);
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // Must happen before converse: while this process holds the helper's end open, recv would never
  // report the end of the output.
  theirs.close();
  // posix_spawn returns the error number itself, so the message uses `spawned` and not errno.
  if (spawned != 0) {
    return BrokerError::io(fmt::format("Cannot run {}: {}", path, std::strerror(spawned)));
  }

  const std::string output = converse(ours.get(), input);
  // Closed before the wait, so that a helper still writing gets an error instead of blocking on a
  // full socket while we wait for it.
  ours.close();
  const int status = wait_for(pid);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return BrokerError::config(fmt::format("{} failed: {}", path, describe_ending(status)));
  }
  return output;
}

}  // namespace quorvane
