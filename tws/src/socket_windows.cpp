// The TCP socket on Windows, over Winsock.
#include <winsock2.h>
// ws2tcpip.h needs the types of winsock2.h.
#include <ws2tcpip.h>

#include <algorithm>
#include <string>
#include <utility>

#include "socket.hpp"

namespace tws {
namespace {

SOCKET native(NativeSocket handle) {
  // SOCKET is unsigned, so kNoSocket (-1) converts to INVALID_SOCKET.
  return static_cast<SOCKET>(handle);
}

// Winsock is started once per process and never stopped: reader threads may
// still hold sockets while the process ends.
bool winsock_started() {
  // A static local is initialised once even when several threads connect together. A failed start
  // is remembered too, so later connects fail without another attempt.
  static const bool started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

std::string system_text(int error) {
  wchar_t* message = nullptr;
  // The system allocates the message and stores its address through the cast pointer, so the
  // buffer has to go back through LocalFree.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  if (length == 0) {
    return "Winsock error " + std::to_string(error);
  }
  // The first conversion measures the UTF-8 size and the second fills the string. The explicit
  // length keeps a terminating NUL out of the count.
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, message, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, message, static_cast<int>(length), text.data(), size, nullptr,
                        nullptr);
  ::LocalFree(message);
  // System messages end in a line break, which would split the error text they are placed in.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

// 1 when ready, 0 on timeout, SOCKET_ERROR on failure.
int wait_for(SOCKET socket, short events, std::chrono::milliseconds timeout) {
  WSAPOLLFD p{socket, events, 0};
  return ::WSAPoll(&p, 1, static_cast<INT>(timeout.count()));
}

// Connects one resolved address within `timeout`; 0 or the Winsock error.
int connect_within(SOCKET socket, const addrinfo& address, std::chrono::milliseconds timeout) {
  // In non-blocking mode connect returns at once with WSAEWOULDBLOCK, which leaves the waiting to
  // wait_for and its timeout.
  u_long non_blocking = 1;
  ::ioctlsocket(socket, FIONBIO, &non_blocking);
  int error = 0;
  if (::connect(socket, address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0) {
    error = ::WSAGetLastError();
    if (error == WSAEWOULDBLOCK) {
      // A refused connection shows as an error event, not as writable.
      const int ready = wait_for(socket, POLLOUT, timeout);
      if (ready == 0) {
        error = WSAETIMEDOUT;
      } else {
        // SO_ERROR holds the outcome of the finished attempt: 0 when connected, otherwise the
        // reason. It overwrites WSAEWOULDBLOCK in error.
        int length = sizeof(error);
        ::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
      }
    }
  }
  // Blocking mode is restored because send_all and read_some rely on it: a read without a timeout
  // goes straight to recv and must wait there.
  non_blocking = 0;
  ::ioctlsocket(socket, FIONBIO, &non_blocking);
  return error;
}

}  // namespace

// Tries the resolved addresses in order until one connects. Each attempt gets the full timeout, so
// two silent addresses at 5000 ms take about 10 seconds, and name resolution comes on top. When
// all fail, the error of the last one is reported.
Result<Socket> Socket::connect(const Endpoint& endpoint, std::chrono::milliseconds timeout) {
  const std::string where = endpoint.host + ":" + endpoint.port;
  // Has to precede getaddrinfo, which fails until Winsock is started.
  if (!winsock_started()) {
    return Error{ErrorKind::Connect, "cannot connect to " + where + ": Winsock did not start"};
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const int resolved = ::getaddrinfo(endpoint.host.c_str(), endpoint.port.c_str(), &hints, &found);
  if (resolved != 0) {
    return Error{ErrorKind::Connect, "cannot resolve " + where + ": " + system_text(resolved)};
  }
  int last_error = WSAECONNREFUSED;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    // Without the no-inherit flag a child process could hold a copy of the handle and keep the
    // connection open after this process closes its own.
    const SOCKET socket = ::WSASocketW(a->ai_family, a->ai_socktype, a->ai_protocol, nullptr, 0,
                                       WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) {
      last_error = ::WSAGetLastError();
      continue;
    }
    last_error = connect_within(socket, *a, timeout);
    if (last_error == 0) {
      // Small requests sent back to back must not wait for acknowledgements.
      const BOOL on = TRUE;
      ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
                   sizeof(on));
      ::freeaddrinfo(found);
      // From here the returned Socket owns the handle; on the failure path the loop closes it
      // itself.
      return Socket(static_cast<NativeSocket>(socket));
    }
    ::closesocket(socket);
  }
  ::freeaddrinfo(found);
  // An empty reason makes connect_failure write the timeout wording instead of the system text.
  return connect_failure(where, timeout,
                         last_error == WSAETIMEDOUT ? std::string() : system_text(last_error));
}

void Socket::close_native(NativeSocket handle) {
  ::closesocket(native(handle));
}

Result<void> Socket::send_all(std::string_view bytes) {
  while (!bytes.empty()) {
    // send takes an int length, so a call offers at most 1 MiB (1 << 20 bytes), which keeps the
    // cast in range. A 2.5 MiB message needs at least three calls.
    const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
    const int sent = ::send(native(handle_), bytes.data(), chunk, 0);
    if (sent == SOCKET_ERROR) {
      const int error = ::WSAGetLastError();
      if (error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAESHUTDOWN) {
        return Error{ErrorKind::Disconnected, "connection reset by the gateway while sending"};
      }
      return Error{ErrorKind::Disconnected, "cannot send to the gateway: " + system_text(error)};
    }
    // send may accept less than it was offered; the loop goes on with the remainder.
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return {};
}

ReadResult Socket::read_some(char* buffer, std::size_t capacity,
                             std::chrono::milliseconds timeout) {
  // A negative timeout skips the poll, and recv then blocks until data, a close or an error.
  if (timeout.count() >= 0) {
    const int ready = wait_for(native(handle_), POLLIN, timeout);
    if (ready == 0) {
      return {ReadOutcome::TimedOut, 0, {}};
    }
    if (ready == SOCKET_ERROR) {
      return {ReadOutcome::Failed, 0, system_text(::WSAGetLastError())};
    }
  }
  // recv also takes an int, so larger capacities are capped at 1 << 30; the caller learns the real
  // count from size.
  const int wanted = static_cast<int>(std::min<std::size_t>(capacity, 1 << 30));
  const int got = ::recv(native(handle_), buffer, wanted, 0);
  if (got > 0) {
    return {ReadOutcome::Data, static_cast<std::size_t>(got), {}};
  }
  if (got == 0) {
    return {ReadOutcome::Closed, 0, {}};
  }
  const int error = ::WSAGetLastError();
  if (error == WSAECONNRESET || error == WSAECONNABORTED) {
    return {ReadOutcome::Reset, 0, system_text(error)};
  }
  // A socket shut down by shut_down() reads as closed.
  if (error == WSAESHUTDOWN) {
    return {ReadOutcome::Closed, 0, {}};
  }
  return {ReadOutcome::Failed, 0, system_text(error)};
}

// Shuts the connection down but keeps the handle open, because a reader may still be inside recv
// with it. Closing it here could let the system reuse the number under that reader. The destructor
// or a move assignment closes it later.
void Socket::shut_down() {
  if (handle_ != kNoSocket) {
    ::shutdown(native(handle_), SD_BOTH);
  }
}

}  // namespace tws
