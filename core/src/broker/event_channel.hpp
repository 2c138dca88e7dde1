/*
 * Passes values between threads through a queue that the senders and the one receiver co-own by
 * shared pointer. One mutex guards the queue, the sender count and the receiver flag, and the
 * condition variable wakes the receiver for a new value or for the last sender's departure. Once
 * the receiver is destroyed, sends report false; once the senders are gone, the receiver still
 * gets what was queued. make_channel builds the first sender and the receiver as a pair.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace quorvane {

// Unbounded multi-producer, single-consumer channel. Sending never blocks;
// the receiver sees Closed once every sender is gone and the queue is drained.
enum class TakeStatus { Value, Empty, TimedOut, Closed };

template <typename T>
struct Taken {
  TakeStatus status;
  // Holds something only when the status is Value.
  std::optional<T> value;
};

namespace channel_detail {

template <typename T>
struct Shared {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  // Starts at 1 for the sender that make_channel builds, because the constructor from shared state
  // does not count itself; further senders must come from copying.
  std::size_t senders = 1;
  bool receiver_alive = true;
};

}  // namespace channel_detail

template <typename T>
class ChannelSender {
 public:
  explicit ChannelSender(std::shared_ptr<channel_detail::Shared<T>> shared)
      : shared_(std::move(shared)) {}
  ChannelSender(const ChannelSender& other) : shared_(other.shared_) {
    if (shared_) {
      std::lock_guard lock(shared_->mutex);
      ++shared_->senders;
    }
  }
  // The count stays as it is: the source is left null, so its release does nothing.
  ChannelSender(ChannelSender&& other) noexcept : shared_(std::move(other.shared_)) {}
  // A copied argument has already been counted, and after the swap the parameter's destructor
  // releases the state this sender held before.
  ChannelSender& operator=(ChannelSender other) noexcept {
    std::swap(shared_, other.shared_);
    return *this;
  }
  ~ChannelSender() { release(); }

  // False when the receiver is gone; the value is then dropped.
  bool send(T value) const {
    {
      std::lock_guard lock(shared_->mutex);
      if (!shared_->receiver_alive) {
        return false;
      }
      shared_->queue.push_back(std::move(value));
    }
    shared_->ready.notify_one();
    return true;
  }

 private:
  void release() {
    if (!shared_) {
      return;
    }
    bool last = false;
    {
      std::lock_guard lock(shared_->mutex);
      // The count drops under the lock, so a receiver testing it cannot miss the wake-up that
      // follows.
      last = --shared_->senders == 0;
    }
    if (last) {
      shared_->ready.notify_all();
    }
    shared_.reset();
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <typename T>
class ChannelReceiver {
 public:
  explicit ChannelReceiver(std::shared_ptr<channel_detail::Shared<T>> shared)
      : shared_(std::move(shared)) {}
  ChannelReceiver(ChannelReceiver&&) noexcept = default;
  ChannelReceiver& operator=(ChannelReceiver&&) noexcept = default;
  ChannelReceiver(const ChannelReceiver&) = delete;
  ChannelReceiver& operator=(const ChannelReceiver&) = delete;
  ~ChannelReceiver() {
    if (shared_) {
      std::lock_guard lock(shared_->mutex);
      shared_->receiver_alive = false;
      shared_->queue.clear();
    }
  }

  Taken<T> try_take() {
    std::lock_guard lock(shared_->mutex);
    return pop_locked();
  }

  Taken<T> take_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(shared_->mutex);
    shared_->ready.wait_until(lock, deadline, [&] { return has_news_locked(); });
    Taken<T> taken = pop_locked();
    // Empty after the wait means the deadline passed with senders still alive.
    if (taken.status == TakeStatus::Empty) {
      taken.status = TakeStatus::TimedOut;
    }
    return taken;
  }

  Taken<T> take_for(std::chrono::steady_clock::duration timeout) {
    return take_until(std::chrono::steady_clock::now() + timeout);
  }

  // Blocks until a value arrives or every sender is gone.
  Taken<T> take() {
    std::unique_lock lock(shared_->mutex);
    shared_->ready.wait(lock, [&] { return has_news_locked(); });
    return pop_locked();
  }

 private:
  bool has_news_locked() const { return !shared_->queue.empty() || shared_->senders == 0; }

  Taken<T> pop_locked() {
    // The queue is checked before the sender count: with 2 values left and no senders, two takes
    // give Value and the third Closed.
    if (!shared_->queue.empty()) {
      Taken<T> taken{TakeStatus::Value, std::move(shared_->queue.front())};
      shared_->queue.pop_front();
      return taken;
    }
    return {shared_->senders == 0 ? TakeStatus::Closed : TakeStatus::Empty, std::nullopt};
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <typename T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel() {
  auto shared = std::make_shared<channel_detail::Shared<T>>();
  return {ChannelSender<T>(shared), ChannelReceiver<T>(shared)};
}

}  // namespace quorvane
