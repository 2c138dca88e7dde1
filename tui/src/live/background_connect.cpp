/*
 * Runs one connect attempt on a detached thread and hands its outcome over through a Slot that the
 * thread and the BackgroundConnect share. The thread stores the outcome under the mutex, and take
 * moves it out. If the owner goes first, it marks the slot abandoned and the thread drops its own
 * result.
 */
#include "live/background_connect.hpp"

#include <mutex>
#include <thread>
#include <utility>

namespace quorvane::tui {

// The mutex guards both fields. Shared ownership keeps the slot alive for whichever side ends
// last.
struct BackgroundConnect::Slot {
  std::mutex mutex;
  std::optional<Result<FreshConnection>> outcome;
  bool abandoned = false;
};

namespace {

Result<FreshConnection> connect_again(const ConnectBroker& connect,
                                      const std::vector<std::string>& symbols) {
  auto connection = connect();
  if (!connection) {
    return std::move(connection).error();
  }
  auto stream = connection->start_event_stream();
  if (!stream) {
    release_in_field_order(std::move(*connection));
    return std::move(stream).error();
  }
  // The broker handle is copied, so the connection still holds its own when it is released below.
  FreshConnection fresh{std::move(connection->state), connection->broker, std::move(stream).value(),
                        std::nullopt};
  release_in_field_order(std::move(*connection));
  // The stream runs before the subscription, as the prices come on it.
  if (!symbols.empty()) {
    // A failed subscription does not fail the connect; its reason travels with the fresh
    // connection.
    if (auto subscribed = fresh.broker->subscribe_quotes(symbols); !subscribed) {
      fresh.subscribe_failure = subscribed.error().display();
    }
  }
  return fresh;
}

}  // namespace

BackgroundConnect::BackgroundConnect(ConnectBroker connect, SpentConnection spent,
                                     std::vector<std::string> symbols)
    : slot_(std::make_shared<Slot>()) {
  // Never joined: a connect bounded by its timeouts may outlast the view.
  DetachedThread(std::thread([slot = slot_, connect = std::move(connect), spent = std::move(spent),
                              symbols = std::move(symbols)]() mutable {
    spent.stream.reset();
    spent.broker.reset();
    auto outcome = connect_again(connect, symbols);
    // Declared outside the locked block so that an unwanted connection is released after the mutex
    // is free, and the owner's destructor does not wait for it.
    std::optional<Result<FreshConnection>> unwanted;
    {
      const std::lock_guard lock(slot->mutex);
      if (slot->abandoned) {
        unwanted.emplace(std::move(outcome));
      } else {
        slot->outcome.emplace(std::move(outcome));
      }
    }
  }));
}

BackgroundConnect::~BackgroundConnect() {
  // Declared before the lock, so it is destroyed after the unlock: an outcome nobody took is
  // released without holding the mutex.
  std::optional<Result<FreshConnection>> unwanted;
  const std::lock_guard lock(slot_->mutex);
  slot_->abandoned = true;
  unwanted = std::move(slot_->outcome);
}

std::optional<Result<FreshConnection>> BackgroundConnect::take() {
  const std::lock_guard lock(slot_->mutex);
  // Leaves the slot empty, so an outcome is given out once.
  return std::exchange(slot_->outcome, std::nullopt);
}

}  // namespace quorvane::tui
