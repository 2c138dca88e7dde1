#pragma once

// Failures of the TWS client as values: every fallible call returns a
// Result holding either its value or an Error.

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tws {

enum class ErrorKind {
  Connect,             // the TCP connection could not be made
  Handshake,           // the gateway cut, reset or stalled the handshake
  UnsupportedVersion,  // the gateway speaks a server version we do not decode
  Disconnected,        // the connection is gone
  Gateway,             // the gateway answered with an error message; `code` is set
  Timeout,             // no answer within the configured time
  Protocol,            // the gateway sent something we cannot read
  InvalidArgument,     // the caller passed something that cannot be sent
};

struct Error {
  ErrorKind kind = ErrorKind::Protocol;
  std::string message;  // complete display text
  // The gateway's error code: for ErrorKind::Gateway, and for
  // ErrorKind::Handshake when the gateway said why before it hung up (326:
  // the client id is in use).
  int code = 0;

  const std::string& text() const { return message; }
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : data_(std::in_place_index<1>, std::move(error)) {}

  bool has_value() const { return data_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & {
    assert(has_value());
    return std::get<0>(data_);
  }
  const T& value() const& {
    assert(has_value());
    return std::get<0>(data_);
  }
  T&& value() && {
    assert(has_value());
    return std::get<0>(std::move(data_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }

  const Error& error() const& {
    assert(!has_value());
    return std::get<1>(data_);
  }
  Error&& error() && {
    assert(!has_value());
    return std::get<1>(std::move(data_));
  }

 private:
  std::variant<T, Error> data_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  bool has_value() const { return !error_.has_value(); }
  explicit operator bool() const { return has_value(); }

  const Error& error() const& {
    assert(!has_value());
    return *error_;
  }
  Error&& error() && {
    assert(!has_value());
    return std::move(*error_);
  }

 private:
  std::optional<Error> error_;
};

}  // namespace tws
