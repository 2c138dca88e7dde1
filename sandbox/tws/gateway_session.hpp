#pragma once

// One client connection of the sandbox TWS API gateway. Everything here runs
// on the gateway's single I/O thread, so the shared state needs no lock.

#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "request_log.hpp"
#include "tws/gateway_scenario.hpp"
#include "tws/wire.hpp"

namespace quorvane::sandbox::tws {

// What every connection of one gateway shares.
struct GatewayShared {
  Scenario scenario;
  std::shared_ptr<RequestLog> request_log;
  std::set<int> client_ids_connected;
  int connections_accepted = 0;
};

class GatewaySession : public std::enable_shared_from_this<GatewaySession> {
 public:
  GatewaySession(boost::asio::ip::tcp::socket socket, std::shared_ptr<GatewayShared> shared);
  ~GatewaySession();
  GatewaySession(const GatewaySession&) = delete;
  GatewaySession& operator=(const GatewaySession&) = delete;

  void start();

 private:
  enum class Stage { Prefix, VersionRange, StartApi, Serving, Closed };

  void read_more();
  void take_bytes(std::string_view bytes);
  void take_payload(const std::string& payload);
  void answer_version_range(const std::vector<std::string>& fields);
  void answer_start_api(const std::vector<std::string>& fields);
  void answer_request(int message_id, const std::vector<std::string>& fields,
                      const std::string& payload);

  void place_order(const std::string& payload);
  // A placement under the id of a working order changes it, as TWS does.
  void modify(GatewayOrder& working, const GatewayOrder& changed);
  // PreSubmitted, then Submitted unless it waits for its parent to fill.
  void acknowledge(GatewayOrder& order);
  bool waits_for_parent(const GatewayOrder& order);
  // Fills what the symbol's current price reaches, then what those fills
  // set working (a bracket's exits), until nothing more changes; a fill
  // cancels the rest of its OCA group.
  void work_orders(const std::string& symbol);
  // Moves the market through the symbol's price path once per connection.
  void walk_price_path(const std::string& symbol);
  // Whether the order executes at `market`; a trailing stop's stop follows
  // the market on the way.
  bool reaches(GatewayOrder& order, double market);
  void fill(GatewayOrder& order, const GatewayListedContract& listed, double market);
  // Cancelled with its status and notice 202, and its children with it.
  void cancel_working(GatewayOrder& order);
  std::optional<double> current_price(const std::string& symbol);
  void cancel_order(const std::string& payload);
  void send_contract_details(const std::vector<std::string>& fields);
  void send_matching_symbols(const std::vector<std::string>& fields);
  // A request whose layout does not fit the agreed version: TWS answers
  // with error 320 and drops the connection, since every later field would
  // be misread.
  void refuse_unreadable(const std::string& why);
  const GatewayListedContract* listed_contract(const std::string& symbol) const;
  // A working or finished order of this connection or of the scenario.
  GatewayOrder* known_order(int order_id);

  // A one-shot listing: its items, each sent by send_item, then its end
  // marker; `request` names it for the scenario's faults.
  struct Listing {
    std::size_t count = 0;
    std::function<void(std::size_t)> send_item;
    std::string end_marker;
    std::string_view request;
  };
  // Sends the listing's items from `from` on, a few hundred per turn of the
  // I/O thread, then its end marker: the first items are on the wire while
  // the rest are encoded, as a gateway streams a large snapshot, instead of
  // all of them waiting for the last to be encoded.
  void stream_listing(std::shared_ptr<const Listing> listing, std::size_t from);
  void send_positions();
  void send_account_summary(int request_id, const std::vector<std::string>& tags);
  void send_open_orders();
  void start_pnl(int request_id, const std::string& account);
  void send_pnl_update(int request_id, std::vector<GatewayPnL> updates, std::size_t next);

  // Market data, completed orders, executions and single-position P&L;
  // false for every other request.
  bool answer_market_request(int message_id, const std::string& payload);
  void start_market_data(const std::string& payload);
  void send_first_ticks(int ticker_id);
  void stream_ticks(int ticker_id);
  void send_completed_orders(const std::string& payload);
  void send_executions(const std::string& payload);
  void send_pnl_single(const std::string& payload);

  // A scenario error for this request, sent in place of the answer.
  bool answer_with_scenario_error(std::string_view request, int id);
  // True when the scenario cuts this answer short after its first item.
  bool drops_during(std::string_view request) const;
  // Ends the connection the way the scenario's drop_mode says.
  void drop_connection();

  void log(std::string_view request, const std::vector<std::string>& fields);
  void send(std::string_view payload);
  // Bytes written as they are, past the framing.
  void send_raw(std::string_view bytes);
  bool accepts_writes() const;
  void start_writing();
  void write_next();
  void close_after_writes();
  void start_close_timer();
  void close_now();
  void reset();

  boost::asio::ip::tcp::socket socket_;
  std::shared_ptr<GatewayShared> shared_;
  const int connection_;
  Stage stage_ = Stage::Prefix;
  bool silent_ = false;
  int server_version_ = 0;
  std::optional<int> client_id_;
  std::string prefix_;
  ::tws::FrameSplitter frames_;
  std::array<char, 4096> read_buffer_{};
  std::string outbox_;            // framed messages waiting for the write under way
  std::size_t bytes_queued_ = 0;  // every framed byte ever queued, for a listing's turns
  std::string sending_;           // the bytes of the write under way
  bool writing_ = false;
  bool closing_ = false;
  std::map<int, std::unique_ptr<boost::asio::steady_timer>> pnl_timers_;
  std::unique_ptr<boost::asio::steady_timer> close_timer_;  // the close_after_ms fault
  // Orders placed on this connection, and scenario orders it changed.
  std::map<int, GatewayOrder> orders_;
  int fills_ = 0;
  // Where the market of each symbol stands for this connection, and the
  // symbols whose price path it has walked.
  std::map<std::string, double> prices_;
  std::set<std::string> walked_;
  // What reqMarketDataType asked for: 1 live until a client asks otherwise.
  int market_data_type_ = 1;
  struct Ticker {
    GatewayMarketData data;
    bool delayed = false;
    std::uint64_t ticks_sent = 0;
    std::unique_ptr<boost::asio::steady_timer> timer;
  };
  std::map<int, Ticker> tickers_;
};

}  // namespace quorvane::sandbox::tws
