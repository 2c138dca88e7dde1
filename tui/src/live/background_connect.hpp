#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "broker/broker_connection.hpp"

namespace quorvane::tui {

// Connects to the broker anew, as the command line connected at the start.
using ConnectBroker = std::function<Result<BrokerConnection>()>;

// A connection made again: its snapshot, its broker handle, its started
// event stream, and why its quotes could not be subscribed, if they could not.
struct FreshConnection {
  BrokerState state;
  std::shared_ptr<Broker> broker;
  EventStream stream;
  std::optional<std::string> subscribe_failure;
};

// What a lost connection leaves: its broker handle and its stream's
// receiving end. Released stream first, so its threads see nobody listens.
struct SpentConnection {
  std::shared_ptr<Broker> broker;
  std::optional<EventStream> stream;
};

// One try to connect again on a thread of its own, so that the view keeps
// drawing and reading keys meanwhile. The thread first lets go of the spent
// connection (whose threads may still be running and know only their own
// channel), then connects, starts the event stream and subscribes `symbols`.
class BackgroundConnect {
 public:
  BackgroundConnect(ConnectBroker connect, SpentConnection spent, std::vector<std::string> symbols);
  // A try still running is abandoned: its thread releases what it makes.
  ~BackgroundConnect();
  BackgroundConnect(const BackgroundConnect&) = delete;
  BackgroundConnect& operator=(const BackgroundConnect&) = delete;

  // The outcome once the try has one, then nothing again.
  std::optional<Result<FreshConnection>> take();

 private:
  struct Slot;
  std::shared_ptr<Slot> slot_;
};

}  // namespace quorvane::tui
