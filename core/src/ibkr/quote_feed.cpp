/*
 * Turns the market-data streams of TWS into quote events. subscribe() opens one stream per symbol,
 * whose receiver runs on the client's reader thread, passes each tick through apply_tick and sends
 * the change through the attached sender. Refusal notices are stored by symbol instead, for
 * failure() to read. Two mutexes divide the state: mutex_ guards the streams and the data-type
 * request, and the one in Shared guards what the receivers touch.
 */
#include "ibkr/quote_feed.hpp"

#include <charconv>
#include <utility>

#include "ibkr/order_mapping.hpp"

namespace quorvane::ibkr {

namespace tick = tws::tick;

namespace {

constexpr int kMillisecondsPerSecond = 1000;
// A price TWS sends when the market has none now.
constexpr double kNoPrice = -1;

bool is_delayed(int tick_type) {
  return tick_type >= tick::kDelayedBid && tick_type <= tick::kDelayedHalted;
}

bool set_price(const tws::TickPrice& t, Quote& q) {
  // Leaves the quote untouched, so the -1 marker never goes out as a price.
  if (!t.price || *t.price == kNoPrice) {
    return false;
  }
  switch (t.tickType) {
    case tick::kBid:
    case tick::kDelayedBid:
      q.bid = t.price;
      q.bid_size = t.size;
      return true;
    case tick::kAsk:
    case tick::kDelayedAsk:
      q.ask = t.price;
      q.ask_size = t.size;
      return true;
    case tick::kLast:
    case tick::kDelayedLast:
      q.last = t.price;
      q.last_size = t.size;
      return true;
    case tick::kClose:
    case tick::kDelayedClose:
      q.previous_close = t.price;
      return true;
    default:
      return false;
  }
}

bool set_size(const tws::TickSize& t, Quote& q) {
  if (!t.size) {
    return false;
  }
  switch (t.tickType) {
    case tick::kBidSize:
    case tick::kDelayedBidSize:
      q.bid_size = t.size;
      return true;
    case tick::kAskSize:
    case tick::kDelayedAskSize:
      q.ask_size = t.size;
      return true;
    case tick::kLastSize:
    case tick::kDelayedLastSize:
      q.last_size = t.size;
      return true;
    case tick::kVolume:
    case tick::kDelayedVolume:
      q.volume = t.size;
      return true;
    default:
      return false;
  }
}

// The last-trade time, Unix seconds, as the epoch milliseconds of a quote.
bool set_time(const tws::TickString& t, Quote& q) {
  if (t.tickType != tick::kLastTimestamp && t.tickType != tick::kDelayedLastTimestamp) {
    return false;
  }
  std::int64_t seconds = 0;
  const char* end = t.value.data() + t.value.size();
  const auto [ptr, ec] = std::from_chars(t.value.data(), end, seconds);
  // The whole text must be one number that fits: "1700000000" becomes 1700000000000 milliseconds,
  // while an empty text, "17x" or an overflowing number leaves the time unset.
  if (ec != std::errc() || ptr != end) {
    return false;
  }
  q.time = seconds * kMillisecondsPerSecond;
  return true;
}

}  // namespace

// The delayed flag is written before the fields are tried, so `change` may be altered even when
// the result is false; the receiver in subscribe() then drops it whole.
bool apply_tick(const tws::MarketDataItem& item, Quote& change) {
  if (const auto* price = std::get_if<tws::TickPrice>(&item)) {
    change.delayed = is_delayed(price->tickType);
    return set_price(*price, change);
  }
  if (const auto* size = std::get_if<tws::TickSize>(&item)) {
    change.delayed = is_delayed(size->tickType);
    return set_size(*size, change);
  }
  if (const auto* text = std::get_if<tws::TickString>(&item)) {
    change.delayed = is_delayed(text->tickType);
    return set_time(*text, change);
  }
  // This item carries no price, yet it counts as a change, so the delayed flag reaches the
  // listeners by itself.
  if (const auto* kind = std::get_if<tws::MarketDataType>(&item)) {
    const auto type = static_cast<tws::MarketDataKind>(kind->marketDataType);
    change.delayed =
        type == tws::MarketDataKind::Delayed || type == tws::MarketDataKind::DelayedFrozen;
    return true;
  }
  return false;
}

// What the streams' receivers share with the feed: they run on the
// client's reader thread.
struct QuoteFeed::Shared {
  std::mutex mutex;
  // Empty until attach() and again after detach(), so receivers must test it under the mutex
  // before each send.
  std::optional<ChannelSender<BrokerEvent>> events;
  std::map<std::string, std::string> refusals;
};

QuoteFeed::QuoteFeed() : shared_(std::make_shared<Shared>()) {}

QuoteFeed::~QuoteFeed() {
  cancel_all();
}

void QuoteFeed::attach(ChannelSender<BrokerEvent> events) {
  std::lock_guard lock(shared_->mutex);
  shared_->events = std::move(events);
}

// mutex_ is held throughout, so two callers cannot open two streams for one symbol. When a symbol
// fails, those before it keep streaming; a repeated call skips them and goes on with the rest.
Result<void> QuoteFeed::subscribe(tws::Client& client, const std::vector<std::string>& symbols) {
  std::lock_guard lock(mutex_);
  if (!type_asked_) {
    if (auto asked = client.market_data_type(tws::MarketDataKind::Delayed); !asked) {
      return BrokerError::config("Quote subscription failed: " + asked.error().text());
    }
    // Set only after the request succeeded, so a failed one is made again by the next call.
    type_asked_ = true;
  }
  for (const std::string& symbol : symbols) {
    if (streams_.contains(symbol)) {
      continue;
    }
    // The receiver holds its own copy of the symbol and a share of the state, not a pointer to the
    // feed. It must not take mutex_: subscribe() holds it while streams start, and items may
    // already be arriving on the reader thread.
    auto receive = [shared = shared_, symbol](tws::MarketDataItem&& item) {
      if (const auto* notice = std::get_if<tws::Notice>(&item)) {
        // Warnings do not stop the data, so they must not show up in failure() as a refusal.
        if (tws::is_market_data_warning(notice->code)) {
          return;
        }
        std::lock_guard lock(shared->mutex);
        shared->refusals[symbol] = notice->message;
        if (shared->events) {
          // Nothing changed in the state; whoever waits for the symbol
          // wakes up to ask why.
          (void)shared->events->send(event::Idle{});
        }
        return;
      }
      // Starts blank for every tick, so the event holds only what this tick changed and not a full
      // quote.
      Quote change;
      change.symbol = symbol;
      if (!apply_tick(item, change)) {
        return;
      }
      std::lock_guard lock(shared->mutex);
      if (shared->events) {
        (void)shared->events->send(event::PriceUpdate{std::move(change)});
      }
    };
    auto stream = client.market_data(stock_contract(symbol), std::move(receive));
    if (!stream) {
      return BrokerError::config("Quote subscription failed: " + stream.error().text());
    }
    streams_.emplace(symbol, std::move(*stream));
  }
  return {};
}

// A stored refusal goes before the stream's own error. The inner block gives up the shared mutex
// before mutex_ is taken, so the two are never held together here and need no fixed order.
std::optional<std::string> QuoteFeed::failure(const std::string& symbol) const {
  {
    std::lock_guard lock(shared_->mutex);
    if (auto refused = shared_->refusals.find(symbol); refused != shared_->refusals.end()) {
      return refused->second;
    }
  }
  std::lock_guard lock(mutex_);
  const auto stream = streams_.find(symbol);
  if (stream == streams_.end()) {
    return std::nullopt;
  }
  if (std::optional<tws::Error> ended = stream->second.error()) {
    return ended->text();
  }
  return std::nullopt;
}

void QuoteFeed::cancel_all() {
  std::map<std::string, tws::Subscription<tws::MarketDataItem>> streams;
  {
    std::lock_guard lock(mutex_);
    streams.swap(streams_);
  }
  // Released outside the lock: a receiver may be waiting for the shared
  // state while its stream's release waits for the receiver.
  streams.clear();
  detach();
}

void QuoteFeed::detach() {
  // Receivers send under this same mutex, so once detach() returns no send is running and none can
  // start.
  std::lock_guard lock(shared_->mutex);
  shared_->events.reset();
}

}  // namespace quorvane::ibkr
