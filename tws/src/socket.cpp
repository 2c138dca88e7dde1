/*
 * Turns gateway addresses into endpoints, words connect errors for both platforms, and manages the
 * lifetime of a socket handle. A Socket owns at most one handle, with kNoSocket marking none.
 * Moving hands the handle over and empties the source, so it is closed once.
 */
#include "socket.hpp"

#include <utility>

namespace tws {

Result<Endpoint> parse_endpoint(std::string_view address) {
  const auto invalid = [&] {
    return Error{ErrorKind::InvalidArgument,
                 "invalid gateway address '" + std::string(address) + "': expected host:port"};
  };
  // The last colon splits, so an IPv6 literal keeps its own: "[::1]:4001" gives host "[::1]",
  // stripped to "::1" below, and port "4001".
  const std::size_t colon = address.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == address.size()) {
    return invalid();
  }
  std::string_view host = address.substr(0, colon);
  const std::string_view port = address.substr(colon + 1);
  if (host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  for (char c : port) {
    if (c < '0' || c > '9') {
      return invalid();
    }
  }
  // Checked after the brackets are gone, since "[]:4001" passes the earlier test.
  if (host.empty()) {
    return invalid();
  }
  return Endpoint{std::string(host), std::string(port)};
}

Error connect_failure(const std::string& where, std::chrono::milliseconds timeout,
                      const std::string& reason) {
  if (reason.empty()) {
    return Error{ErrorKind::Connect, "cannot connect to " + where + ": timed out after " +
                                         std::to_string(timeout.count()) + " ms"};
  }
  return Error{ErrorKind::Connect, "cannot connect to " + where + ": " + reason};
}

Socket::Socket(Socket&& other) noexcept : handle_(std::exchange(other.handle_, kNoSocket)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNoSocket) {
      close_native(handle_);
    }
    handle_ = std::exchange(other.handle_, kNoSocket);
  }
  return *this;
}

Socket::~Socket() {
  if (handle_ != kNoSocket) {
    close_native(handle_);
  }
}

}  // namespace tws
