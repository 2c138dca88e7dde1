// The TCP socket on POSIX systems.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "socket.hpp"

namespace tws {
namespace {

std::string system_text(int error) {
  return std::strerror(error);
}

int fd(NativeSocket handle) {
  return static_cast<int>(handle);
}

int wait_for(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd p{fd, events, 0};
  while (true) {
    const int ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (ready >= 0 || errno != EINTR) {
      return ready;
    }
  }
}

// Connects one resolved address within `timeout`; 0 or the errno value.
int connect_within(int fd, const addrinfo& address, std::chrono::milliseconds timeout) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int error = 0;
  if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      const int ready = wait_for(fd, POLLOUT, timeout);
      if (ready == 0) {
        error = ETIMEDOUT;
      } else {
        socklen_t length = sizeof(error);
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
      }
    }
  }
  ::fcntl(fd, F_SETFL, flags);
  return error;
}

// An answer comes as many small messages; a gateway that sends with Nagle's
// algorithm holds each next one until the previous is acknowledged, so a
// delayed acknowledgement would stall every answer by tens of milliseconds.
// The kernel clears the setting again, hence once per read.
void acknowledge_promptly(int fd) {
#ifdef TCP_QUICKACK
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof(on));
#else
  (void)fd;
#endif
}

}  // namespace

Result<Socket> Socket::connect(const Endpoint& endpoint, std::chrono::milliseconds timeout) {
  const std::string where = endpoint.host + ":" + endpoint.port;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int resolved = ::getaddrinfo(endpoint.host.c_str(), endpoint.port.c_str(), &hints, &found);
  if (resolved != 0) {
    return Error{ErrorKind::Connect,
                 "cannot resolve " + where + ": " + std::string(::gai_strerror(resolved))};
  }
  int last_error = ECONNREFUSED;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      last_error = errno;
      continue;
    }
    last_error = connect_within(fd, *a, timeout);
    if (last_error == 0) {
      // Requests are small and often sent back to back (a cancel, then the
      // next request); Nagle's algorithm would hold the second one until the
      // gateway acknowledges the first.
      const int on = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
      ::freeaddrinfo(found);
      return Socket(static_cast<NativeSocket>(fd));
    }
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return connect_failure(where, timeout,
                         last_error == ETIMEDOUT ? std::string() : system_text(last_error));
}

void Socket::close_native(NativeSocket handle) {
  ::close(fd(handle));
}

Result<void> Socket::send_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd(handle_), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) {
        continue;
      }
      const int error = errno;
      if (error == ECONNRESET || error == EPIPE) {
        return Error{ErrorKind::Disconnected, "connection reset by the gateway while sending"};
      }
      return Error{ErrorKind::Disconnected, "cannot send to the gateway: " + system_text(error)};
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return {};
}

ReadResult Socket::read_some(char* buffer, std::size_t capacity,
                             std::chrono::milliseconds timeout) {
  acknowledge_promptly(fd(handle_));
  if (timeout.count() >= 0) {
    const int ready = wait_for(fd(handle_), POLLIN, timeout);
    if (ready == 0) {
      return {ReadOutcome::TimedOut, 0, {}};
    }
    if (ready < 0) {
      return {ReadOutcome::Failed, 0, system_text(errno)};
    }
  }
  while (true) {
    const ssize_t got = ::recv(fd(handle_), buffer, capacity, 0);
    if (got > 0) {
      return {ReadOutcome::Data, static_cast<std::size_t>(got), {}};
    }
    if (got == 0) {
      return {ReadOutcome::Closed, 0, {}};
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno == ECONNRESET) {
      return {ReadOutcome::Reset, 0, system_text(errno)};
    }
    return {ReadOutcome::Failed, 0, system_text(errno)};
  }
}

void Socket::shut_down() {
  if (handle_ != kNoSocket) {
    ::shutdown(fd(handle_), SHUT_RDWR);
  }
}

}  // namespace tws
