#pragma once

// A blocking TCP socket with bounded connect and reads, and error texts that
// name what happened in the words users search for.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tws/result.hpp"

namespace tws {

struct Endpoint {
  std::string host;
  std::string port;
};

// "host:port", with "[v6-address]:port" for IPv6 literals.
Result<Endpoint> parse_endpoint(std::string_view address);

// The error of a connect to `where` that failed for `reason`, or timed out
// after `timeout` when the reason is empty.
Error connect_failure(const std::string& where, std::chrono::milliseconds timeout,
                      const std::string& reason);

enum class ReadOutcome { Data, Closed, Reset, TimedOut, Failed };

struct ReadResult {
  ReadOutcome outcome = ReadOutcome::Failed;
  std::size_t size = 0;
  std::string detail;  // system text of a failure
};

// A descriptor on POSIX systems, a SOCKET on Windows; one file per platform
// (socket_posix.cpp, socket_windows.cpp) implements the class.
using NativeSocket = std::intptr_t;
inline constexpr NativeSocket kNoSocket = -1;

class Socket {
 public:
  static Result<Socket> connect(const Endpoint& endpoint, std::chrono::milliseconds timeout);

  Socket() = default;
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();

  // Sends every byte or returns the system's text of the failure.
  Result<void> send_all(std::string_view bytes);
  // Reads what is available, waiting at most `timeout` (forever when negative).
  ReadResult read_some(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout);
  // Wakes a reader blocked on this socket; it then sees the connection closed.
  void shut_down();

 private:
  explicit Socket(NativeSocket handle) : handle_(handle) {}
  static void close_native(NativeSocket handle);
  NativeSocket handle_ = kNoSocket;
};

}  // namespace tws
