#pragma once

// A subscription receives the items of one request in arrival order. It ends
// on the request's end marker, on an error for the request, or when the
// connection goes; items that arrived before the end can still be taken.
// Releasing it (destruction or release()) cancels the request at the gateway.
//
// A subscription made with a receiver hands each item to it on the
// connection's reader thread as soon as it is decoded, and queues nothing:
// an answer of thousands of large records is then neither held twice nor
// passed between threads. Its taker only waits for the end (wait_for_end()).

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "tws/result.hpp"

namespace tws {
namespace detail {

using Clock = std::chrono::steady_clock;

}  // namespace detail

// Takes one item of a subscription on the connection's reader thread, under
// the subscription's lock: it must not use its subscription, nor wait for
// anything the reader delivers.
template <typename Item>
using Receiver = std::function<void(Item&&)>;

namespace detail {

// The receiving side of a request, shared between the connection's reader and
// the subscription.
class ChannelBase {
 public:
  virtual ~ChannelBase() = default;

  // Ends the channel: nothing more is accepted. `error` absent means the
  // request completed (end marker) or was released.
  void finish(std::optional<Error> error) {
    {
      std::lock_guard lock(mutex_);
      if (ended_) {
        return;
      }
      ended_ = true;
      end_error_ = std::move(error);
    }
    ready_.notify_all();
  }

 protected:
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  bool ended_ = false;
  std::optional<Error> end_error_;
};

template <typename Item>
class Channel : public ChannelBase {
 public:
  // With an idle limit the channel ends with ErrorKind::Timeout when nothing
  // arrives for that long while a taker waits.
  explicit Channel(std::optional<std::chrono::milliseconds> idle_limit = std::nullopt,
                   Receiver<Item> receive = {})
      : idle_limit_(idle_limit), last_activity_(Clock::now()), receive_(std::move(receive)) {}

  void push(const Item& item) { push(Item(item)); }
  void push(Item&& item) {
    bool was_empty = false;
    {
      std::lock_guard lock(mutex_);
      if (ended_) {
        return;
      }
      if (idle_limit_) {
        last_activity_ = Clock::now();
      }
      if (receive_) {
        // Under the lock: once finish() has returned, the receiver is not
        // called again, so its owner may go.
        receive_(std::move(item));
        return;
      }
      was_empty = arrived_.empty();
      arrived_.push_back(std::move(item));
    }
    // A taker waits only on an empty channel, so only the first of a run of
    // items needs to wake it; the rest it collects in one go.
    if (was_empty) {
      ready_.notify_all();
    }
  }

  // The next item, waiting until `deadline` (forever when absent). Nothing
  // when the deadline passed or the channel ended and is drained.
  std::optional<Item> take_until(std::optional<Clock::time_point> deadline) {
    if (auto item = take_collected()) {
      return item;
    }
    std::unique_lock lock(mutex_);
    while (true) {
      if (!arrived_.empty()) {
        collected_.clear();
        next_ = 0;
        std::swap(collected_, arrived_);
        lock.unlock();
        return take_collected();
      }
      if (ended_) {
        return std::nullopt;
      }
      // time_point::max() stands for "no deadline".
      Clock::time_point wake = deadline.value_or(Clock::time_point::max());
      if (idle_limit_) {
        const Clock::time_point idle_end = last_activity_ + *idle_limit_;
        if (Clock::now() >= idle_end) {
          ended_ = true;
          end_error_ = Error{ErrorKind::Timeout, "no answer from the gateway within " +
                                                     std::to_string(idle_limit_->count()) + " ms"};
          return std::nullopt;
        }
        wake = std::min(wake, idle_end);
      }
      if (wake == Clock::time_point::max()) {
        ready_.wait(lock);
        continue;
      }
      if (deadline && Clock::now() >= *deadline) {
        return std::nullopt;
      }
      ready_.wait_until(lock, wake);
    }
  }

  bool drained() const {
    std::lock_guard lock(mutex_);
    return ended_ && arrived_.empty() && next_ == collected_.size();
  }

  std::optional<Error> end_error() const {
    std::lock_guard lock(mutex_);
    return end_error_;
  }

 private:
  std::optional<Item> take_collected() {
    if (next_ == collected_.size()) {
      return std::nullopt;
    }
    return std::move(collected_[next_++]);
  }

  // Items the reader delivered and the taker has not collected yet.
  std::vector<Item> arrived_;
  // The taker's side: items moved out of `arrived_` in one swap, taken one by
  // one without the lock. A channel has one taker at a time.
  std::vector<Item> collected_;
  std::size_t next_ = 0;
  std::optional<std::chrono::milliseconds> idle_limit_;
  Clock::time_point last_activity_;
  Receiver<Item> receive_;
};

}  // namespace detail

template <typename Item>
class [[nodiscard]] Subscription {
 public:
  Subscription(std::shared_ptr<detail::Channel<Item>> channel, std::function<void()> on_release)
      : channel_(std::move(channel)), on_release_(std::move(on_release)) {}
  Subscription(Subscription&& other) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      release();
      channel_ = std::move(other.channel_);
      on_release_ = std::move(other.on_release_);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { release(); }

  // Waits for the next item; nothing once the subscription has ended.
  std::optional<Item> take() { return channel_->take_until(std::nullopt); }
  // The next item if one is there; never waits.
  std::optional<Item> try_take() { return channel_->take_until(detail::Clock::now()); }
  // Waits at most `timeout`; nothing when it passed or the subscription ended.
  std::optional<Item> take_for(std::chrono::milliseconds timeout) {
    return channel_->take_until(detail::Clock::now() + timeout);
  }

  // Waits until the subscription has ended, dropping items not yet taken;
  // what the owner of a subscription with a receiver does instead of taking.
  void wait_for_end() {
    while (channel_->take_until(std::nullopt)) {
    }
  }

  // Ended and every item taken; asked by the taker.
  bool finished() const { return channel_->drained(); }
  // Why it ended when that was not its end marker or a release.
  std::optional<Error> error() const { return channel_->end_error(); }

  // Cancels the request at the gateway; later takes return what had arrived.
  void release() {
    if (on_release_) {
      auto hook = std::move(on_release_);
      on_release_ = nullptr;
      hook();
    }
    if (channel_) {
      channel_->finish(std::nullopt);
    }
  }

 private:
  std::shared_ptr<detail::Channel<Item>> channel_;
  std::function<void()> on_release_;
};

}  // namespace tws
