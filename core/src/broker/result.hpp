/*
 * Carries the outcome of a call that can fail: success, with a value where there is one, or a
 * BrokerError. The constructors from a value or an error are implicit, so a function can simply
 * return either. Callers must test the result before reading it, since the accessors assert that
 * the side asked for is the one held.
 */
#pragma once

#include <cassert>
#include <utility>
#include <variant>

#include "broker/broker_error.hpp"

namespace quorvane {

// A value or the BrokerError that prevented it. Every fallible operation
// returns one; nothing is thrown across component boundaries.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  Result(BrokerError error) : data_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(data_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(data_);
  }
  // Only an rvalue Result gives up its value, as in std::move(result).value(); an lvalue hands out
  // a reference and keeps it.
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(data_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const BrokerError& error() const& {
    assert(!ok());
    return std::get<1>(data_);
  }
  BrokerError&& error() && {
    assert(!ok());
    return std::get<1>(std::move(data_));
  }

 private:
  std::variant<T, BrokerError> data_;
};

// Success carries nothing; failure carries the error.
template <>
class [[nodiscard]] Result<void> {
 public:
  // No stored error means success, which is why "return {}" reports it.
  Result() = default;
  Result(BrokerError error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }

  const BrokerError& error() const& {
    assert(!ok());
    return *error_;
  }
  BrokerError&& error() && {
    assert(!ok());
    return std::move(*error_);
  }

 private:
  std::optional<BrokerError> error_;
};

}  // namespace quorvane
