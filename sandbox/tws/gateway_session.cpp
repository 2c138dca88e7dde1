/*
 * Plays the gateway's end of one client connection on asynchronous socket calls. Bytes read go
 * through the API prefix check, then the frame splitter, and each payload is handled according to
 * stage_, which moves from the prefix to the version range, the API start and serving. Answers are
 * framed into outbox_, and one write at a time drains it. The shared scenario supplies both the
 * answers and the faults: silence, errors, dropped connections. Handlers hold a shared_ptr to the
 * session, so it must be owned by one before start() runs, and it lives until the last handler is
 * gone.
 */
#include "tws/gateway_session.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>

#include "text/utf8.hpp"
#include "tws/gateway_fields.hpp"
#include "tws/gateway_messages.hpp"
#include "tws/message_ids.hpp"

namespace quorvane::sandbox::tws {
namespace {

using ::tws::OutMessage;

constexpr int kClientIdInUse = 326;
// What a listing encodes per turn of the I/O thread, about what a socket
// takes at once: the writes of what is queued run between two turns, so a
// longer turn would leave the client waiting while the gateway encodes.
constexpr std::size_t kListingBytesPerTurn = 64 * 1024;
constexpr std::string_view kClientIdInUseText =
    "Unable to connect as the client id is already in use. Retry with a unique client id.";

// The requests answered by a list of messages, which drop_during breaks
// after the first.
bool answers_in_items(std::string_view request) {
  // A name listed here must have a sender that calls drops_during itself, as stream_listing and
  // send_pnl_update do, because answer_request skips its own drop for these names. Requests not
  // listed are dropped before any answer.
  return request == "positions" || request == "account_summary" || request == "all_open_orders" ||
         request == "pnl" || request == "completed_orders" || request == "executions";
}

// Request names as the request log, the scenario's errors and its
// drop_during switch spell them.
std::string_view request_name(int message_id) {
  // The id comes from the client, so values outside the enum are possible and end in the default
  // case. The names are literals, so the returned views stay valid for as long as the program
  // runs.
  switch (static_cast<OutMessage>(message_id)) {
    case OutMessage::PlaceOrder:
      return "place_order";
    case OutMessage::CancelOrder:
      return "cancel_order";
    case OutMessage::RequestIds:
      return "ids";
    case OutMessage::RequestContractDetails:
      return "contract_details";
    case OutMessage::RequestAllOpenOrders:
      return "all_open_orders";
    case OutMessage::RequestManagedAccounts:
      return "managed_accounts";
    case OutMessage::RequestCurrentTime:
      return "current_time";
    case OutMessage::RequestPositions:
      return "positions";
    case OutMessage::RequestAccountSummary:
      return "account_summary";
    case OutMessage::CancelAccountSummary:
      return "cancel_account_summary";
    case OutMessage::CancelPositions:
      return "cancel_positions";
    case OutMessage::StartApi:
      return "start_api";
    case OutMessage::RequestMatchingSymbols:
      return "matching_symbols";
    case OutMessage::RequestPnL:
      return "pnl";
    case OutMessage::CancelPnL:
      return "cancel_pnl";
    case OutMessage::RequestMarketDataType:
      return "market_data_type";
    case OutMessage::RequestMarketData:
      return "market_data";
    case OutMessage::CancelMarketData:
      return "cancel_market_data";
    case OutMessage::RequestCompletedOrders:
      return "completed_orders";
    case OutMessage::RequestExecutions:
      return "executions";
    case OutMessage::RequestPnLSingle:
      return "pnl_single";
    case OutMessage::CancelPnLSingle:
      return "cancel_pnl_single";
    default:
      return "unknown";
  }
}

// The fields of a payload as text for the log and the answers. The version
// range of the handshake has no terminating NUL, so an unterminated rest
// counts as a last field.
std::vector<std::string> split_fields(std::string_view payload) {
  // A NUL ends a field rather than separating two: "9\0" gives one field, not two. Two NULs in a
  // row give an empty field, which keeps the indexes of the later fields right.
  std::vector<std::string> fields;
  while (!payload.empty()) {
    // Without a NUL, find returns npos, and the clamp turns that into the whole rest. The clamp on
    // the next removal is needed for the same case, since removing more than the view holds is
    // undefined.
    const std::size_t nul = std::min(payload.find('\0'), payload.size());
    fields.push_back(to_valid_utf8(payload.substr(0, nul)));
    payload.remove_prefix(std::min(nul + 1, payload.size()));
  }
  return fields;
}

// A field past the end reads as empty, so a request shorter than expected does not index out of
// range.
std::string field_text(const std::vector<std::string>& fields, std::size_t index) {
  return index < fields.size() ? fields[index] : std::string();
}

std::vector<std::string> split_tags(const std::string& list) {
  // Empty entries are left out: "A,,B" gives A and B, and an empty list gives no tags. The loop
  // runs while start is at most the size, a position from which find may still search.
  std::vector<std::string> tags;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    if (comma > start) {
      tags.push_back(list.substr(start, comma - start));
    }
    start = comma + 1;
  }
  return tags;
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// "$LEDGER" asks for the base-currency ledger, "$LEDGER:ALL" for every
// currency, "$LEDGER:EUR" for one.
bool ledger_requested(const std::vector<std::string>& tags, const std::string& currency) {
  // For the currency EUR, "$LEDGER:ALL" and "$LEDGER:EUR" match while plain "$LEDGER" does not;
  // that one matches only the entry whose currency is BASE.
  for (const std::string& tag : tags) {
    if (tag == "$LEDGER:ALL" || (tag == "$LEDGER" && currency == "BASE") ||
        tag == "$LEDGER:" + currency) {
      return true;
    }
  }
  return false;
}

std::string current_connection_time() {
  return fmt::format("{:%Y%m%d %H:%M:%S} UTC", fmt::gmtime(std::time(nullptr)));
}

}  // namespace

// The count is raised before it is read, so the first connection is number 1, the numbering that
// close_connections is compared with. It is read through shared_, not the parameter, which has
// been moved from by then; this relies on shared_ being declared before connection_.
GatewaySession::GatewaySession(boost::asio::ip::tcp::socket socket,
                               std::shared_ptr<GatewayShared> shared)
    : socket_(std::move(socket)),
      shared_(std::move(shared)),
      connection_(++shared_->connections_accepted) {}

// client_id_ is set only once this session has registered the id itself, so a client refused for a
// duplicate id does not free the id of the session that holds it. The id stays taken until the
// last handler releases the session.
GatewaySession::~GatewaySession() {
  if (client_id_) {
    shared_->client_ids_connected.erase(*client_id_);
  }
}

// Silence affects only the answers: reading goes on, so the requests of a client that gets no
// reply still reach the log.
void GatewaySession::start() {
  const GatewayFaults& faults = shared_->scenario.faults;
  silent_ = faults.stop_answering == SilencePoint::Handshake;
  read_more();
}

void GatewaySession::read_more() {
  // One read is outstanding at a time, and the next starts only after the bytes of the last were
  // handled, so read_buffer_ is never overwritten while in use. Reading continues while closing_
  // waits for the last write; what arrives then is logged but not answered.
  socket_.async_read_some(boost::asio::buffer(read_buffer_),
                          [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
                            if (ec || self->stage_ == Stage::Closed) {
                              self->close_now();
                              return;
                            }
                            self->take_bytes(std::string_view(self->read_buffer_.data(), n));
                            if (self->stage_ != Stage::Closed) {
                              self->read_more();
                            }
                          });
}

// The prefix may arrive in pieces or together with the first frame. If it were 4 bytes long and
// came as 3 bytes and then 10, the first call would keep 3 and return, and the second would take 1
// and pass the other 9 on to frames_.
void GatewaySession::take_bytes(std::string_view bytes) {
  if (stage_ == Stage::Prefix) {
    const std::size_t wanted = ::tws::kApiPrefix.size() - prefix_.size();
    prefix_.append(bytes.substr(0, wanted));
    bytes.remove_prefix(std::min(wanted, bytes.size()));
    if (prefix_.size() < ::tws::kApiPrefix.size()) {
      return;
    }
    if (prefix_ != ::tws::kApiPrefix) {
      log("bad_prefix", split_fields(prefix_));
      close_now();
      return;
    }
    stage_ = Stage::VersionRange;
  }
  frames_.append(bytes);
  std::string payload;
  // One read can hold several frames, or only part of one, which waits for the next read. The
  // stage is checked before each frame because handling the previous one may have closed the
  // connection.
  while (stage_ != Stage::Closed) {
    const ::tws::FrameStatus status = frames_.next(payload);
    if (status == ::tws::FrameStatus::NeedMore) {
      return;
    }
    if (status == ::tws::FrameStatus::TooLong) {
      log("frame_too_long", {});
      close_now();
      return;
    }
    take_payload(payload);
  }
}

// The version range carries no message id, so it is handled before the first field is read as one.
// It also precedes the silence check, because the handshake's reset and close faults act even on a
// silent session. Later requests are logged before that check, so the log shows the unanswered
// ones too.
void GatewaySession::take_payload(const std::string& payload) {
  const std::vector<std::string> fields = split_fields(payload);
  if (stage_ == Stage::VersionRange) {
    log("handshake", fields);
    answer_version_range(fields);
    return;
  }
  const int message_id = field_int(fields, 0, 0);
  log(request_name(message_id), fields);
  if (silent_ || closing_) {
    return;
  }
  if (stage_ == Stage::StartApi) {
    // A gateway ignores requests until the API is started.
    if (message_id == static_cast<int>(OutMessage::StartApi)) {
      answer_start_api(fields);
    }
    return;
  }
  answer_request(message_id, fields, payload);
}

// Reset and close faults come first, then silence, then the negotiation, so a scenario that sets
// several of them gets the earliest in this order.
void GatewaySession::answer_version_range(const std::vector<std::string>& fields) {
  const GatewayFaults& faults = shared_->scenario.faults;
  if (faults.handshake == HandshakeFault::Reset) {
    reset();
    return;
  }
  if (faults.handshake == HandshakeFault::Close) {
    close_now();
    return;
  }
  if (silent_) {
    return;
  }
  const std::optional<::tws::VersionRange> range =
      ::tws::parse_version_range(field_text(fields, 0));
  // The highest version both sides know is chosen. With a scenario version of 176, a client
  // offering 100 to 187 gets 176; one offering 180 to 187 also computes 176, which is below its
  // minimum, so the connection closes. An unreadable range gives 0 and closes as well.
  const int version = range ? std::min(range->max, shared_->scenario.server_version) : 0;
  // No version both sides speak: the gateway hangs up without a reply.
  if (!range || version < range->min || version < kOldestServerVersion) {
    close_now();
    return;
  }
  server_version_ = version;
  stage_ = Stage::StartApi;
  const std::string& time = shared_->scenario.connection_time;
  send(handshake_reply(server_version_, time.empty() ? current_connection_time() : time));
  // Set after the reply is queued, so the client completes the handshake and only then meets
  // silence.
  silent_ = faults.stop_answering == SilencePoint::StartApi;
}

// An id is refused when another live session holds it or when the scenario lists it as in use. The
// first case depends on the shared set, which each accepted session adds to and its destructor
// takes from.
void GatewaySession::answer_start_api(const std::vector<std::string>& fields) {
  const int client_id = field_int(fields, 2, 0);
  const std::vector<int>& in_use = shared_->scenario.faults.client_ids_in_use;
  if (shared_->client_ids_connected.count(client_id) != 0 ||
      std::find(in_use.begin(), in_use.end(), client_id) != in_use.end()) {
    // The error must be queued before closing starts, since send discards everything once closing_
    // is set. close_after_writes then lets it reach the socket, which close_now would not wait
    // for.
    send(error_message(server_version_, kNoId, kClientIdInUse, kClientIdInUseText));
    close_after_writes();
    return;
  }
  client_id_ = client_id;
  shared_->client_ids_connected.insert(client_id);
  stage_ = Stage::Serving;
  const Scenario& scenario = shared_->scenario;
  // The accounts, the next order id and the notices go out unasked, ahead of any answer. Silence
  // for requests starts after them, so such a client still sees a normal start.
  send(managed_accounts_message(scenario.accounts));
  send(next_valid_id_message(scenario.next_valid_id));
  for (const GatewayNotice& notice : scenario.notices) {
    send(error_message(server_version_, kNoId, notice.code, notice.message));
  }
  silent_ = scenario.faults.stop_answering == SilencePoint::Requests;
  start_close_timer();
}

// An empty close_connections means the fault applies to every connection. With close_after_ms at
// 500 and the list holding only 2, the second connection is dropped 500 ms after its API start,
// and the others stay.
void GatewaySession::start_close_timer() {
  const GatewayFaults& faults = shared_->scenario.faults;
  const std::vector<int>& numbers = faults.close_connections;
  if (faults.close_after_ms <= 0 || (!numbers.empty() && std::find(numbers.begin(), numbers.end(),
                                                                   connection_) == numbers.end())) {
    return;
  }
  close_timer_ = std::make_unique<boost::asio::steady_timer>(socket_.get_executor());
  close_timer_->expires_after(std::chrono::milliseconds(faults.close_after_ms));
  close_timer_->async_wait([self = shared_from_this()](boost::system::error_code ec) {
    // Destroying the timer ends the wait with an error. The closing_ check covers a timer that had
    // already expired, whose handler was queued when the connection began to close.
    if (ec || self->closing_) {
      return;
    }
    self->drop_connection();
  });
}

void GatewaySession::answer_request(int message_id, const std::vector<std::string>& fields,
                                    const std::string& payload) {
  const std::string_view request = request_name(message_id);
  // A request with a single answer is cut off before that answer. A request answered in items goes
  // on, and its sender drops the connection after the first item.
  if (drops_during(request) && !answers_in_items(request)) {
    drop_connection();
    return;
  }
  switch (static_cast<OutMessage>(message_id)) {
    case OutMessage::RequestManagedAccounts:
      if (!answer_with_scenario_error(request, kNoId)) {
        send(managed_accounts_message(shared_->scenario.accounts));
      }
      return;
    case OutMessage::RequestIds:
      if (!answer_with_scenario_error(request, kNoId)) {
        send(next_valid_id_message(shared_->scenario.next_valid_id));
      }
      return;
    case OutMessage::RequestPositions:
      if (!answer_with_scenario_error(request, kNoId)) {
        send_positions();
      }
      return;
    case OutMessage::RequestAccountSummary: {
      const int request_id = field_int(fields, 2, 0);
      if (!answer_with_scenario_error(request, request_id)) {
        send_account_summary(request_id, split_tags(field_text(fields, 4)));
      }
      return;
    }
    case OutMessage::RequestAllOpenOrders:
      if (!answer_with_scenario_error(request, kNoId)) {
        send_open_orders();
      }
      return;
    case OutMessage::RequestPnL: {
      const int request_id = field_int(fields, 1, 0);
      if (!answer_with_scenario_error(request, request_id)) {
        start_pnl(request_id, field_text(fields, 2));
      }
      return;
    }
    case OutMessage::CancelPnL:
      // Erasing the entry destroys its timer and so ends the series; an unknown id changes
      // nothing.
      pnl_timers_.erase(field_int(fields, 1, 0));
      return;
    case OutMessage::PlaceOrder:
      place_order(payload);
      return;
    case OutMessage::CancelOrder:
      cancel_order(payload);
      return;
    case OutMessage::RequestContractDetails:
      send_contract_details(fields);
      return;
    case OutMessage::RequestMatchingSymbols:
      send_matching_symbols(fields);
      return;
    default:
      // Cancels need no answer; requests the sandbox does not serve are
      // only logged.
      (void)answer_market_request(message_id, payload);
      return;
  }
}

// The first scenario entry with this name wins. A true result tells the caller that the error has
// been sent and the regular answer must be left out.
bool GatewaySession::answer_with_scenario_error(std::string_view request, int id) {
  for (const GatewayRequestError& error : shared_->scenario.errors) {
    if (error.request == request) {
      send(error_message(server_version_, id, error.code, error.message));
      return true;
    }
  }
  return false;
}

bool GatewaySession::drops_during(std::string_view request) const {
  return shared_->scenario.faults.drop_during == request;
}

// The byte strings carry an explicit length because they contain NULs, at which a plain literal
// would end. NULs before a digit are written \000, since a shorter escape would take the digit in
// as part of itself. A truncated message still goes through the outbox, so it follows whatever was
// queued before it.
void GatewaySession::drop_connection() {
  switch (shared_->scenario.faults.drop_mode) {
    case DropMode::Close:
      close_after_writes();
      return;
    case DropMode::Reset:
      reset();
      return;
    case DropMode::Truncate:
      // A 64-byte message of which 8 bytes arrive.
      send_raw(std::string("\0\0\0\x40", 4) + std::string("4\0002\000-1\0002", 8));
      close_after_writes();
      return;
    case DropMode::Oversize:
      // 16 MiB, one byte past what a length prefix may announce; the
      // connection stays open, so only the prefix can end the read.
      send_raw(std::string("\x01\0\0\0", 4) + std::string("4\0", 2));
      return;
  }
}

void GatewaySession::stream_listing(std::shared_ptr<const Listing> listing, std::size_t from) {
  if (!accepts_writes()) {
    return;  // the connection ended between two turns
  }
  // The budget is measured with bytes_queued_, which only grows; the size of outbox_ would not do,
  // as each write empties it. The item that crosses the limit is still sent whole: with frames of
  // 100 bytes, 655 make 65500, so a turn sends 656 items.
  const std::size_t turn_end = bytes_queued_ + kListingBytesPerTurn;
  std::size_t end = from;
  while (end < listing->count && bytes_queued_ < turn_end) {
    listing->send_item(end++);
    // Checked after an item, so an empty listing is not dropped and sends just its end marker.
    // After a drop the marker is left out, and the client sees an unfinished list.
    if (drops_during(listing->request)) {
      drop_connection();
      return;
    }
  }
  if (end < listing->count) {
    // Posting lets finished reads and writes run before the next turn. The captured self also
    // keeps the session alive for send_item, whose lambda holds only a plain this.
    boost::asio::post(socket_.get_executor(),
                      [self = shared_from_this(), listing = std::move(listing), end]() mutable {
                        self->stream_listing(std::move(listing), end);
                      });
    return;
  }
  send(listing->end_marker);
}

// The lambda refers to the scenario's own vector, which lives as long as shared_, so nothing is
// copied, but the vector must not change while a listing runs.
void GatewaySession::send_positions() {
  const std::vector<GatewayPosition>& positions = shared_->scenario.positions;
  stream_listing(std::make_shared<const Listing>(Listing{
                     positions.size(),
                     [this, &positions](std::size_t at) { send(position_message(positions[at])); },
                     position_end_message(), "positions"}),
                 0);
}

// The selection is fixed before the first item goes out: account values whose tag was asked for,
// then ledger values chosen by currency. If nothing matches, the client gets only the end marker.
void GatewaySession::send_account_summary(int request_id, const std::vector<std::string>& tags) {
  std::vector<const GatewaySummaryValue*> selected;
  for (const GatewaySummaryValue& value : shared_->scenario.account_summary) {
    if (contains(tags, value.tag)) {
      selected.push_back(&value);
    }
  }
  for (const GatewaySummaryValue& value : shared_->scenario.ledger) {
    if (ledger_requested(tags, value.currency)) {
      selected.push_back(&value);
    }
  }
  // Taken before the move below empties selected.
  const std::size_t count = selected.size();
  auto send_value = [this, request_id, selected = std::move(selected)](std::size_t at) {
    send(account_summary_message(request_id, *selected[at]));
  };
  stream_listing(std::make_shared<const Listing>(Listing{count, std::move(send_value),
                                                         account_summary_end_message(request_id),
                                                         "account_summary"}),
                 0);
}

// A scenario order whose id is also in orders_ is skipped, because the session's own entry
// replaces it. That entry is listed only while it is working and not a what-if, so an order that
// has since stopped working is left out.
void GatewaySession::send_open_orders() {
  std::vector<const GatewayOrder*> listed;
  for (const GatewayOrder& order : shared_->scenario.open_orders) {
    if (orders_.count(order.order_id) == 0) {
      listed.push_back(&order);
    }
  }
  // std::map keeps its entries in place when others are added, so an order placed between two
  // turns does not move those already listed.
  for (const auto& [id, order] : orders_) {
    if (is_working(order) && !order.what_if) {
      listed.push_back(&order);
    }
  }
  const std::size_t count = listed.size();
  // Orders are never removed from either list, so the pointers outlive the
  // turns of the listing.
  auto send_order = [this, listed = std::move(listed)](std::size_t at) {
    const GatewayOrder& order = *listed[at];
    // The status and the order count as one item, whichever goes first, so a drop during the
    // listing happens after the pair.
    if (order.status_first) {
      send(order_status_message(order));
    }
    send(open_order_message(server_version_, order));
    if (!order.status_first) {
      send(order_status_message(order));
    }
  };
  stream_listing(std::make_shared<const Listing>(Listing{
                     count, std::move(send_order), open_order_end_message(), "all_open_orders"}),
                 0);
}

// An account without updates in the scenario gets no answer. The timer entry must exist before the
// first update, because send_pnl_update looks it up and treats its presence as the sign that the
// subscription still stands.
void GatewaySession::start_pnl(int request_id, const std::string& account) {
  std::vector<GatewayPnL> updates;
  for (const GatewayPnL& pnl : shared_->scenario.pnl) {
    if (pnl.account == account) {
      updates.push_back(pnl);
    }
  }
  if (updates.empty()) {
    return;
  }
  pnl_timers_[request_id] = std::make_unique<boost::asio::steady_timer>(socket_.get_executor());
  send_pnl_update(request_id, std::move(updates), 0);
}

// next must be a valid index, which start_pnl ensures by returning early on an empty list. Three
// updates at an interval of 500 ms go out at about 0, 500 and 1000 ms, and the entry is erased
// right after the third.
void GatewaySession::send_pnl_update(int request_id, std::vector<GatewayPnL> updates,
                                     std::size_t next) {
  send(pnl_message(request_id, updates[next]));
  // The return must follow at once: closing may have cleared pnl_timers_, and the lookup below
  // would throw.
  if (drops_during("pnl")) {
    drop_connection();
    return;
  }
  if (next + 1 >= updates.size()) {
    pnl_timers_.erase(request_id);
    return;
  }
  boost::asio::steady_timer& timer = *pnl_timers_.at(request_id);
  timer.expires_after(std::chrono::milliseconds(shared_->scenario.pnl_interval_ms));
  timer.async_wait([self = shared_from_this(), request_id, updates = std::move(updates),
                    next](boost::system::error_code ec) mutable {
    // The lookup catches a cancel that arrived after the timer had expired but before this handler
    // ran, when ec reports no error.
    if (ec || self->closing_ || self->pnl_timers_.count(request_id) == 0) {
      return;
    }
    self->send_pnl_update(request_id, std::move(updates), next + 1);
  });
}

void GatewaySession::log(std::string_view request, const std::vector<std::string>& fields) {
  if (!shared_->request_log) {
    return;
  }
  shared_->request_log->write(nlohmann::json{
      {"server", "tws"}, {"connection", connection_}, {"request", request}, {"fields", fields}});
}

// Messages are silently discarded once the connection is closing, so callers need not check first.
// On an idle connection the first message starts a write immediately, and those queued after it
// gather in outbox_ for the next one.
void GatewaySession::send(std::string_view payload) {
  if (accepts_writes()) {
    ::tws::append_frame(outbox_, payload);
    bytes_queued_ += ::tws::kFrameHeaderLength + payload.size();
    start_writing();
  }
}

void GatewaySession::send_raw(std::string_view bytes) {
  if (accepts_writes()) {
    outbox_.append(bytes);
    start_writing();
  }
}

bool GatewaySession::accepts_writes() const {
  return !closing_ && stage_ != Stage::Closed;
}

// Asio requires that two composed writes on one socket do not overlap, so a new one starts only
// when none is under way; otherwise the running write's handler picks up the queued bytes.
void GatewaySession::start_writing() {
  if (!writing_) {
    write_next();
  }
}

void GatewaySession::write_next() {
  if (outbox_.empty()) {
    writing_ = false;
    if (closing_) {
      close_now();
    }
    return;
  }
  // Everything queued goes out in one write, as a gateway streams a large
  // snapshot, rather than one system call per message.
  writing_ = true;
  // The swap hands the queued bytes to the write and leaves outbox_ empty for new messages.
  // sending_ must then stay untouched until the handler runs, since Asio reads from it without
  // owning a copy.
  sending_.clear();
  std::swap(sending_, outbox_);
  boost::asio::async_write(socket_, boost::asio::buffer(sending_),
                           [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                             if (ec) {
                               self->close_now();
                               return;
                             }
                             self->write_next();
                           });
}

// Setting closing_ first stops new messages from being queued. If a write is under way, write_next
// sends what is left and closes the connection once outbox_ is empty; otherwise there is nothing
// to wait for.
void GatewaySession::close_after_writes() {
  closing_ = true;
  pnl_timers_.clear();
  tickers_.clear();
  if (!writing_) {
    close_now();
  }
}

// May be called repeatedly: closing the socket makes a pending read or write finish with an error,
// and its handler calls this again. The stage check turns those calls into no-ops.
void GatewaySession::close_now() {
  if (stage_ == Stage::Closed) {
    return;
  }
  stage_ = Stage::Closed;
  closing_ = true;
  pnl_timers_.clear();
  tickers_.clear();
  close_timer_.reset();
  boost::system::error_code ignored;
  socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
}

void GatewaySession::reset() {
  // A zero linger time turns the close into a reset.
  boost::system::error_code ignored;
  // There is no shutdown here, because it would first announce an orderly end to the client. Bytes
  // not yet sent are discarded. Timers still pending find closing_ set when they fire and do
  // nothing.
  socket_.set_option(boost::asio::socket_base::linger(true, 0), ignored);
  stage_ = Stage::Closed;
  closing_ = true;
  socket_.close(ignored);
}

}  // namespace quorvane::sandbox::tws
