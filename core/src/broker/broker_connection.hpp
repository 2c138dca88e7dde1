#pragma once

#include <memory>
#include <thread>

#include "broker/broker.hpp"
#include "broker/event_channel.hpp"
#include "broker/once_action.hpp"
#include "broker/result.hpp"
#include "state/broker_event.hpp"
#include "state/broker_state.hpp"

namespace quorvane {

// A connector thread that is left running when its owner goes away: the
// design never joins connector threads, so release detaches.
class DetachedThread {
 public:
  DetachedThread() = default;
  explicit DetachedThread(std::thread thread) : thread_(std::move(thread)) {}
  DetachedThread(DetachedThread&&) noexcept = default;
  DetachedThread& operator=(DetachedThread&& other) noexcept {
    release();
    thread_ = std::move(other.thread_);
    return *this;
  }
  ~DetachedThread() { release(); }

  std::thread::id id() const { return thread_.get_id(); }
  bool joinable() const { return thread_.joinable(); }
  // For tests and orderly shutdown paths that do want to wait.
  void join() {
    if (thread_.joinable()) {
      thread_.join();
    }
  }

 private:
  void release() {
    if (thread_.joinable()) {
      thread_.detach();
    }
  }
  std::thread thread_;
};

// What start_event_stream hands back: the receiving end of the connection's
// event channel and the started thread.
struct EventStream {
  ChannelReceiver<BrokerEvent> events;
  DetachedThread thread;
};

using StartEventStream = OnceAction<Result<EventStream>>;

// What a successful connect returns. Its owner releases the members in this
// order (state, broker handle, start action), not in reverse as C++ would.
struct BrokerConnection {
  BrokerState state;
  std::shared_ptr<Broker> broker;
  StartEventStream start_event_stream;
};

// Members would be destroyed in reverse order; this releases a connection in
// field order instead: state, broker handle, then the start action.
inline void release_in_field_order(BrokerConnection connection) {
  { const BrokerState state = std::move(connection.state); }
  connection.broker.reset();
  { const StartEventStream action = std::move(connection.start_event_stream); }
}

}  // namespace quorvane
