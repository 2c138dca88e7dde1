// A gateway session's market data, completed orders, execution listings and
// single-position P&L, played from the scenario.

#include <algorithm>
#include <chrono>

#include "tws/gateway_fields.hpp"
#include "tws/gateway_market_messages.hpp"
#include "tws/gateway_market_requests.hpp"
#include "tws/gateway_messages.hpp"
#include "tws/gateway_session.hpp"
#include "tws/message_ids.hpp"
#include "tws/records.hpp"

namespace quorvane::sandbox::tws {
namespace {

using ::tws::OutMessage;
namespace tick = ::tws::tick;

constexpr int kNoSecurityDefinition = 200;
constexpr int kNotSubscribed = 354;
constexpr int kDelayedDataShown = 10167;
// The market data types as the TWS API numbers them. A client may ask for others, so requests are
// compared with a threshold, while the answers name just these two.
constexpr int kLiveType = 1;
constexpr int kDelayedType = 3;

// The delayed tick type for a live one; the two run in parallel tables.
int as_delayed(int tick_type) {
  switch (tick_type) {
    case tick::kBid:
      return tick::kDelayedBid;
    case tick::kAsk:
      return tick::kDelayedAsk;
    case tick::kLast:
      return tick::kDelayedLast;
    case tick::kVolume:
      return tick::kDelayedVolume;
    case tick::kClose:
      return tick::kDelayedClose;
    case tick::kLastTimestamp:
      return tick::kDelayedLastTimestamp;
    // Types without a delayed counterpart pass through unchanged.
    default:
      return tick_type;
  }
}

// "yyyymmdd-hh:mm:ss" as executions write their time, "yyyymmdd hh:mm:ss".
std::string execution_time_of_filter(std::string time) {
  std::replace(time.begin(), time.end(), '-', ' ');
  return time;
}

bool side_matches(const std::string& filter, const std::string& side) {
  // Requests name the side BUY or SELL and executions record it as BOT or SLD, so both spellings
  // are accepted: BUY and BOT each select a bought execution.
  return filter.empty() || (filter == "BUY" && side == "BOT") ||
         (filter == "SELL" && side == "SLD") || filter == side;
}

bool matches(const ExecutionsRequest& filter, const GatewayExecution& e) {
  // Every criterion must hold, and an empty or absent one accepts everything. Times are compared
  // as text, which follows time order because the year comes first and the widths are fixed:
  // "20240102-09:30:00" selects executions from "20240102 09:30:00" on, that moment included.
  return (!filter.client_id || *filter.client_id == e.client_id) &&
         (filter.account.empty() || filter.account == e.account) &&
         (filter.time.empty() || e.time >= execution_time_of_filter(filter.time)) &&
         (filter.symbol.empty() || filter.symbol == e.contract.symbol) &&
         (filter.sec_type.empty() || filter.sec_type == e.contract.sec_type) &&
         (filter.exchange.empty() || filter.exchange == e.contract.exchange) &&
         side_matches(filter.side, e.side);
}

}  // namespace

// Returns true for each request type it knows, even when the payload was refused or a scenario
// error replaced the answer. The payload is parsed again from its raw bytes, because the layout
// depends on the agreed server version.
bool GatewaySession::answer_market_request(int message_id, const std::string& payload) {
  switch (static_cast<OutMessage>(message_id)) {
    case OutMessage::RequestMarketDataType: {
      Result<int> type = read_market_data_type(payload, server_version_);
      if (!type) {
        refuse_unreadable(type.error().message());
      } else {
        // Affects later market data requests only; a ticker already started keeps the choice made
        // when it began.
        market_data_type_ = *type;
      }
      return true;
    }
    case OutMessage::RequestMarketData:
      start_market_data(payload);
      return true;
    case OutMessage::CancelMarketData: {
      Result<int> ticker_id = read_cancel_market_data(payload, server_version_);
      if (!ticker_id) {
        refuse_unreadable(ticker_id.error().message());
      } else {
        // Destroys the ticker together with its timer, which ends its stream.
        tickers_.erase(*ticker_id);
      }
      return true;
    }
    case OutMessage::RequestCompletedOrders:
      send_completed_orders(payload);
      return true;
    case OutMessage::RequestExecutions:
      send_executions(payload);
      return true;
    case OutMessage::RequestPnLSingle:
      send_pnl_single(payload);
      return true;
    case OutMessage::CancelPnLSingle:
      // The single P&L request is answered once and leaves nothing running, so the cancel is only
      // checked for a readable layout.
      if (Result<int> id = read_cancel_pnl_single(payload, server_version_); !id) {
        refuse_unreadable(id.error().message());
      }
      return true;
    default:
      return false;
  }
}

// Each check that fails ends the request with an error and registers no ticker. After that the
// order is fixed: the data type, the tick parameters, the first ticks, and then either the
// snapshot's end or the stream.
void GatewaySession::start_market_data(const std::string& payload) {
  Result<MarketDataRequest> request = read_market_data(payload, server_version_);
  if (!request) {
    refuse_unreadable(request.error().message());
    return;
  }
  const int id = request->ticker_id;
  if (answer_with_scenario_error("market_data", id)) {
    return;
  }
  const std::string& symbol = request->contract.symbol;
  const std::vector<GatewayMarketData>& played = shared_->scenario.market_data;
  const auto found = std::find_if(played.begin(), played.end(),
                                  [&](const GatewayMarketData& d) { return d.symbol == symbol; });
  Ticker ticker;
  // The scenario's own market data takes precedence over the contract list. A symbol found in
  // neither is answered as an unknown security.
  if (found != played.end()) {
    ticker.data = *found;
  } else if (const GatewayListedContract* listed = listed_contract(symbol)) {
    // A known contract without market data of its own trades at its last price.
    ticker.data.symbol = symbol;
    ticker.data.last = listed->last_price;
  } else {
    send(error_message(server_version_, id, kNoSecurityDefinition,
                       "No security definition has been found for the request"));
    return;
  }
  // Types 3 and above count as asking for delayed data, 1 and 2 do not. Delayed data is refused
  // without that request, and access None is refused whatever was asked.
  const bool delayed_asked = market_data_type_ >= kDelayedType;
  if (ticker.data.access == MarketDataAccess::None ||
      (ticker.data.access == MarketDataAccess::Delayed && !delayed_asked)) {
    send(error_message(server_version_, id, kNotSubscribed,
                       "Requested market data is not subscribed. Delayed market data is not "
                       "available."));
    return;
  }
  // What the scenario grants decides, not what was asked: a client that asked for type 3 on a
  // symbol with live access is told type 1 and gets live tick types.
  ticker.delayed = ticker.data.access == MarketDataAccess::Delayed;
  send(market_data_type_message(id, ticker.delayed ? kDelayedType : kLiveType));
  if (ticker.delayed) {
    send(error_message(server_version_, id, kDelayedDataShown,
                       "Requested market data is not subscribed. Displaying delayed market data."));
  }
  const GatewayListedContract* listed = listed_contract(symbol);
  // A symbol may have market data without being a listed contract; its price step is then 0.01.
  send(tick_req_params_message(id, listed != nullptr ? listed->min_tick : 0.01));
  // Stored before the first ticks go out, because send_first_ticks finds the ticker by its id.
  // Reusing an id replaces the earlier ticker and destroys its timer.
  tickers_[id] = std::move(ticker);
  send_first_ticks(id);
  if (request->snapshot) {
    // The end message tells the client that no more ticks follow. The entry is then removed, so no
    // stream starts for a snapshot.
    send(::tws::FieldWriter()
             .add(static_cast<int>(::tws::InMessage::TickSnapshotEnd))
             .add(1)
             .add(id)
             .take());
    tickers_.erase(id);
    return;
  }
  // A rate of 0 leaves the client with just the first ticks and also keeps stream_ticks from
  // dividing by zero. The timer is created here because stream_ticks uses it without a check.
  if (shared_->scenario.ticks_per_second > 0) {
    Ticker& started = tickers_.at(id);
    started.timer = std::make_unique<boost::asio::steady_timer>(socket_.get_executor());
    stream_ticks(id);
  }
}

// Values the scenario leaves out are skipped rather than sent as zero. All types pass through one
// conversion, so a ticker never mixes live and delayed types here.
void GatewaySession::send_first_ticks(int ticker_id) {
  const Ticker& ticker = tickers_.at(ticker_id);
  const GatewayMarketData& d = ticker.data;
  const auto type = [&](int live) { return ticker.delayed ? as_delayed(live) : live; };
  const auto price = [&](int live, const std::optional<double>& value,
                         const std::optional<double>& size) {
    if (value) {
      send(tick_price_message(ticker_id, type(live), *value, size));
    }
  };
  price(tick::kBid, d.bid, d.bid_size);
  price(tick::kAsk, d.ask, d.ask_size);
  price(tick::kLast, d.last, d.last_size);
  if (d.volume) {
    send(tick_size_message(ticker_id, type(tick::kVolume), *d.volume));
  }
  price(tick::kClose, d.close, std::nullopt);
  if (d.last_time) {
    send(tick_string_message(ticker_id, type(tick::kLastTimestamp), std::to_string(*d.last_time)));
  }
}

// Sends one batch and schedules the next. The ticker is looked up anew on each call because a
// cancel may have removed it since the timer was set, even when the timer had already expired.
void GatewaySession::stream_ticks(int ticker_id) {
  const auto found = tickers_.find(ticker_id);
  if (found == tickers_.end() || !accepts_writes()) {
    return;
  }
  Ticker& ticker = found->second;
  const int rate = shared_->scenario.ticks_per_second;
  // At most a thousand wake-ups a second; faster rates send several ticks
  // per wake-up.
  const int per_wake = std::max(1, rate / 1000);
  // A rate of 50 gives one tick every 20000 microseconds; a rate of 5000 gives five ticks every
  // 1000.
  const auto period = std::chrono::microseconds(1000000LL * per_wake / rate);
  // Prices move around the last price, or the bid without one, or 100 if neither is known.
  const double base = ticker.data.last.value_or(ticker.data.bid.value_or(100.0));
  for (int i = 0; i < per_wake; ++i) {
    // The price repeats every five ticks and the type every three. From a base of 10.00 the ticks
    // are bid 10.00, ask 10.01, last 10.02, bid 10.03, ask 10.04, last 10.00. The counter lives in
    // the ticker, so the pattern continues across wake-ups.
    const std::uint64_t n = ticker.ticks_sent++;
    const double price = base + 0.01 * static_cast<double>(n % 5);
    const int live = n % 3 == 0 ? tick::kBid : (n % 3 == 1 ? tick::kAsk : tick::kLast);
    send(tick_price_message(ticker_id, ticker.delayed ? as_delayed(live) : live, price, 100.0));
  }
  ticker.timer->expires_after(period);
  // The handler keeps the id rather than a reference to the ticker, which may be gone by the time
  // it runs.
  ticker.timer->async_wait([self = shared_from_this(), ticker_id](boost::system::error_code ec) {
    if (!ec && !self->closing_) {
      self->stream_ticks(ticker_id);
    }
  });
}

void GatewaySession::send_completed_orders(const std::string& payload) {
  // Reading the request checks that its layout fits the agreed version; a misfit is refused before
  // any scenario error is considered.
  if (Result<bool> api_only = read_completed_orders(payload, server_version_); !api_only) {
    refuse_unreadable(api_only.error().message());
    return;
  }
  if (answer_with_scenario_error("completed_orders", kNoId)) {
    return;
  }
  const std::vector<GatewayCompletedOrder>& completed = shared_->scenario.completed_orders;
  stream_listing(std::make_shared<const Listing>(
                     Listing{completed.size(),
                             [this, &completed](std::size_t at) {
                               send(completed_order_message(server_version_, completed[at]));
                             },
                             completed_orders_end_message(), "completed_orders"}),
                 0);
}

// Matching executions are picked before the first is sent, as pointers into the scenario. If none
// match, the client gets only the end marker with its request id.
void GatewaySession::send_executions(const std::string& payload) {
  Result<ExecutionsRequest> request = read_executions(payload, server_version_);
  if (!request) {
    refuse_unreadable(request.error().message());
    return;
  }
  const int id = request->request_id;
  if (answer_with_scenario_error("executions", id)) {
    return;
  }
  std::vector<const GatewayExecution*> selected;
  for (const GatewayExecution& execution : shared_->scenario.executions) {
    if (matches(*request, execution)) {
      selected.push_back(&execution);
    }
  }
  const std::size_t count = selected.size();
  // An execution and its commission report form one item, so a drop during the listing comes after
  // both. The id is copied because the parsed request is gone by the later turns.
  auto send_execution = [this, id, selected = std::move(selected)](std::size_t at) {
    send(execution_message(server_version_, id, *selected[at]));
    send(commission_report_message(*selected[at]));
  };
  stream_listing(std::make_shared<const Listing>(Listing{count, std::move(send_execution),
                                                         execution_end_message(id), "executions"}),
                 0);
}

// Answers once, for the first position that has both the account and the contract id; without such
// a position nothing is sent.
void GatewaySession::send_pnl_single(const std::string& payload) {
  Result<PnLSingleRequest> request = read_pnl_single(payload, server_version_);
  if (!request) {
    refuse_unreadable(request.error().message());
    return;
  }
  if (answer_with_scenario_error("pnl_single", request->request_id)) {
    return;
  }
  for (const GatewayPosition& position : shared_->scenario.positions) {
    if (position.account != request->account || position.contract.con_id != request->con_id) {
      continue;
    }
    const GatewayListedContract* listed = listed_contract(position.contract.symbol);
    // Without a last price the average cost stands in, which makes the gain zero. A position of 10
    // bought at 50 with a last price of 52 gives a gain of 20 and a value of 520; a position of
    // -10 gives -20 and -520.
    const double price = listed != nullptr ? listed->last_price.value_or(position.average_cost)
                                           : position.average_cost;
    send(pnl_single_message(request->request_id, position.position, 0.0,
                            (price - position.average_cost) * position.position, 0.0,
                            price * position.position));
    return;
  }
}

}  // namespace quorvane::sandbox::tws
