#pragma once

// The quotes of an Interactive Brokers connection: one market-data stream
// per symbol, whose ticks become PriceUpdate events.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "broker/event_channel.hpp"
#include "broker/result.hpp"
#include "state/broker_event.hpp"
#include "tws/client.hpp"

namespace quorvane::ibkr {

class QuoteFeed {
 public:
  QuoteFeed();
  ~QuoteFeed();
  QuoteFeed(const QuoteFeed&) = delete;
  QuoteFeed& operator=(const QuoteFeed&) = delete;

  // Where the ticks go as events; ticks that come before are dropped.
  void attach(ChannelSender<BrokerEvent> events);
  // Asks once per connection for delayed data where the account has no
  // subscription (TWS streams live data where it has one), then starts a
  // stream for each symbol not yet streaming.
  Result<void> subscribe(tws::Client& client, const std::vector<std::string>& symbols);
  // TWS's text when it refused the symbol's data, or why its stream ended.
  std::optional<std::string> failure(const std::string& symbol) const;
  // Releases every stream, which cancels it at TWS, and the event sender.
  void cancel_all();
  // Lets go of the event sender alone, once the connection is gone: the
  // streams stay, so that failure() still tells why each one ended.
  void detach();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  mutable std::mutex mutex_;
  bool type_asked_ = false;
  std::map<std::string, tws::Subscription<tws::MarketDataItem>> streams_;
};

// What one tick changes of a quote: the fields it carries, and whether it
// is delayed data. False when the tick carries no quote field.
bool apply_tick(const tws::MarketDataItem& item, Quote& change);

}  // namespace quorvane::ibkr
