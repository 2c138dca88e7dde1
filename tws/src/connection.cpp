/*
 * Runs one gateway session over a socket. open() connects and shakes hands; from then on a reader
 * thread cuts the stream into frames, decodes them and hands the results to channels found by
 * request id, by a slot for one listing at a time, or among the order streams. Callers register a
 * channel before sending its request, so that a quick answer finds it. mutex_ guards these tables
 * and the session state, changed_ wakes those waiting on them, and send_mutex_ keeps outgoing
 * frames whole. Channels are pushed to and finished with mutex_ released. The first reason for
 * closing is kept and reported by later calls.
 */
#include "connection.hpp"

#include <algorithm>
#include <functional>
#include <utility>

#include "requests.hpp"
#include "overloaded.hpp"
#include "tws/decoder.hpp"
#include "tws/server_versions.hpp"

namespace tws {
namespace {

// Request ids live far above order ids, because the gateway reports errors
// for both in the same id field.
constexpr int kFirstRequestId = 1 << 30;

// Space asked for before each read, not a limit on messages: a longer frame gathers in the
// splitter over several reads.
constexpr std::size_t kReadChunk = 64 * 1024;

// The text a handshake cut short carries, as users and tools know it.
constexpr std::string_view kCutShort = "failed to fill whole buffer";

// Time left until `deadline` in whole milliseconds, rounded down: 1.9 ms gives 1. A deadline
// already passed gives 0, not a negative time, since read_loop() passes a negative timeout for its
// open-ended reads.
std::chrono::milliseconds remaining(detail::Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - detail::Clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

}  // namespace

// The connection is made as a shared_ptr because subscriptions later take weak pointers to it
// through weak_from_this().
Result<std::shared_ptr<Connection>> Connection::open(std::string_view address, int client_id,
                                                     const Settings& settings) {
  Result<Endpoint> endpoint = parse_endpoint(address);
  if (!endpoint) {
    return std::move(endpoint).error();
  }
  Result<Socket> socket = Socket::connect(*endpoint, settings.connect_timeout);
  if (!socket) {
    return std::move(socket).error();
  }
  auto connection = std::make_shared<Connection>(std::move(*socket), client_id, settings);
  if (Result<void> shaken = connection->handshake(); !shaken) {
    // The handshake may fail after it has started the reader thread, so the connection is closed,
    // and the reader joined, before the error goes back.
    connection->close(shaken.error());
    return std::move(shaken).error();
  }
  return connection;
}

Connection::Connection(Socket socket, int client_id, const Settings& settings)
    : socket_(std::move(socket)),
      client_id_(client_id),
      settings_(settings),
      next_request_id_(kFirstRequestId) {}

// The reader thread holds a plain `this`, so it must be joined before the members go. After an
// earlier close() this changes nothing about the recorded reason.
Connection::~Connection() {
  close(Error{ErrorKind::Disconnected, "the client was released"});
}

// Announces the version range, reads the gateway's choice, starts the API session and then the
// reader thread. Until that thread starts, the calling thread alone uses the splitter and reads
// from the socket.
Result<void> Connection::handshake() {
  // One deadline covers all reads of the version reply, however many pieces it comes in.
  // await_next_valid_id() starts a full timeout of its own, so with 5 s set the two waits can add
  // up to 10 s.
  const auto deadline = detail::Clock::now() + settings_.handshake_timeout;
  std::string hello(kApiPrefix);
  // The prefix goes out unframed, the range framed: 4 bytes of prefix, a 4-byte length of 9, then
  // "v100..193", 17 bytes in all.
  hello += frame(format_version_range({kMinClientVersion, kMaxClientVersion}));
  if (Result<void> sent = socket_.send_all(hello); !sent) {
    return Error{ErrorKind::Handshake, "handshake failed: " + sent.error().message};
  }

  // Exactly the first frame is the version reply; anything after it is
  // already a message and stays in the splitter for the reader.
  std::string_view reply;
  while (true) {
    const FrameStatus status = splitter_.next(reply);
    if (status == FrameStatus::Ready) {
      break;
    }
    if (status == FrameStatus::TooLong) {
      return Error{ErrorKind::Handshake,
                   "handshake failed: the gateway's reply is not a TWS API frame"};
    }
    const std::span<char> room = splitter_.room(kReadChunk);
    const ReadResult got = socket_.read_some(room.data(), room.size(), remaining(deadline));
    switch (got.outcome) {
      case ReadOutcome::Data:
        splitter_.commit(got.size);
        continue;
      case ReadOutcome::Closed:
        return Error{
            ErrorKind::Handshake,
            "the gateway closed the connection during the handshake: " + std::string(kCutShort)};
      case ReadOutcome::Reset:
        return Error{ErrorKind::Handshake, "connection reset by the gateway during the handshake"};
      case ReadOutcome::TimedOut:
        return Error{ErrorKind::Handshake, "the gateway did not answer the handshake within " +
                                               std::to_string(settings_.handshake_timeout.count()) +
                                               " ms"};
      case ReadOutcome::Failed:
        return Error{ErrorKind::Handshake, "handshake failed: " + got.detail};
    }
  }

  // `reply` is a view into the splitter's buffer. It has to be parsed before the reader thread
  // starts, because that thread's next room() ends the view.
  FieldReader fields(reply);
  server_version_ = fields.read_int();
  connection_time_ = fields.read_string();
  // An empty version field reads as 0 without a failure, so the value is checked as well as the
  // reader.
  if (!fields.ok() || server_version_ <= 0) {
    return Error{ErrorKind::Handshake,
                 "handshake failed: unreadable version reply from the gateway"};
  }
  if (server_version_ > kMaxClientVersion) {
    return Error{ErrorKind::UnsupportedVersion,
                 "the gateway chose server version " + std::to_string(server_version_) +
                     ", outside the announced range " +
                     format_version_range({kMinClientVersion, kMaxClientVersion})};
  }
  // The announced range starts at 100, so a gateway may well settle on 150 and still be refused
  // here: 175 is too old, 176 is accepted.
  if (server_version_ < kMinServerVersion) {
    return Error{ErrorKind::UnsupportedVersion,
                 "the gateway's server version " + std::to_string(server_version_) +
                     " is older than the oldest supported version " +
                     std::to_string(kMinServerVersion) +
                     " (TWS / IB Gateway 10.19); please update TWS or IB Gateway"};
  }

  if (Result<void> sent = socket_.send_all(request::start_api(client_id_).framed()); !sent) {
    return Error{ErrorKind::Handshake, "handshake failed: " + sent.error().message};
  }
  // From here on the splitter belongs to the reader thread. The server version and connection time
  // are set before the thread starts, so it can read them without a lock.
  reader_ = std::thread([this] { read_loop(); });
  return await_next_valid_id();
}

// Waits for the first order id, which marks the session as started, or for the connection to
// close. The reader thread sets both under mutex_ and signals changed_.
Result<void> Connection::await_next_valid_id() {
  std::unique_lock lock(mutex_);
  const bool settled = changed_.wait_for(lock, settings_.handshake_timeout, [this] {
    return next_order_id_.has_value() || closed_.has_value();
  });
  // Checked first, so an id that arrived just before the connection closed still counts as
  // success; the next call then reports the closing.
  if (next_order_id_) {
    return {};
  }
  if (!settled) {
    return Error{ErrorKind::Handshake, "the gateway did not start the API session within " +
                                           std::to_string(settings_.handshake_timeout.count()) +
                                           " ms"};
  }
  // The wait settled without an id, so closed_ is set and can be dereferenced.
  std::string text = closed_->message;
  // A plain disconnect gets the cut-short text, while a reset keeps its own message. The two are
  // told apart by the words "connection reset", which read_loop() puts into the reason; changing
  // them there changes the outcome here.
  if (closed_->kind == ErrorKind::Disconnected &&
      closed_->message.find("connection reset") == std::string::npos) {
    text = "the gateway closed the connection before the API session started: " +
           std::string(kCutShort);
  }
  // An error the gateway sent for no particular request often explains the closing better than the
  // closing itself, so its code and text are added.
  if (last_connection_error_) {
    text += " (gateway error " + std::to_string(last_connection_error_->code) + ": " +
            last_connection_error_->message + ")";
    return Error{ErrorKind::Handshake, text, last_connection_error_->code};
  }
  return Error{ErrorKind::Handshake, text};
}

// end_all() must come first: it shuts the socket down, which lets the reader leave a blocked read;
// joining before that could wait forever. With two threads closing at once, the second waits on
// join_mutex_ and then finds nothing to join. Not for the reader thread, which cannot join itself
// and calls end_all() instead.
void Connection::close(Error reason) {
  end_all(std::move(reason));
  std::lock_guard joining(join_mutex_);
  if (reader_.joinable()) {
    reader_.join();
  }
}

// Records the reason, empties every table and ends all channels. New subscriptions check closed_
// under the same lock that registers them, so none can slip in after this sweep. It may run more
// than once; later runs find the tables empty.
void Connection::end_all(Error reason) {
  std::vector<std::shared_ptr<detail::ChannelBase>> channels;
  {
    std::lock_guard lock(mutex_);
    // The first reason wins. When the gateway drops the connection and the client is released
    // afterwards, the drop is what callers see.
    if (!closed_) {
      closed_ = std::move(reason);
    }
    for (auto& [id, channel] : requests_) {
      channels.push_back(channel);
    }
    requests_.clear();
    // With its slot emptied, a subscription's release hook no longer finds its channel there and
    // sends no cancel.
    if (positions_) {
      channels.push_back(std::exchange(positions_, nullptr));
    }
    if (open_orders_) {
      channels.push_back(std::exchange(open_orders_, nullptr));
    }
    if (completed_orders_) {
      channels.push_back(std::exchange(completed_orders_, nullptr));
    }
    for (auto& stream : order_streams_) {
      channels.push_back(stream);
    }
    order_streams_.clear();
    for (auto& [id, channel] : order_requests_) {
      channels.push_back(channel);
    }
    order_requests_.clear();
  }
  // Wakes those waiting for the first order id, the managed accounts or a free slot; each of them
  // also tests closed_.
  changed_.notify_all();
  Error ended = not_connected();
  // Done without mutex_: finish() takes the channel's lock, which the reader holds while it runs a
  // receiver. A receiver that asks the connection something needs mutex_, so holding both here
  // could deadlock.
  for (auto& channel : channels) {
    channel->finish(ended);
  }
  socket_.shut_down();
}

bool Connection::is_connected() const {
  std::lock_guard lock(mutex_);
  return !closed_.has_value();
}

Error Connection::not_connected() const {
  std::lock_guard lock(mutex_);
  return not_connected_locked();
}

// The caller holds mutex_, and closed_ must be set, as its message is read unchecked.
// not_connected() takes the lock itself and would deadlock in the caller's place.
Error Connection::not_connected_locked() const {
  return Error{ErrorKind::Disconnected, "not connected: " + closed_->message};
}

// Body of the reader thread. It dispatches every complete frame in the buffer before it reads
// again, since room() ends the views that next() hands out. It leaves through end_all(), so no
// channel is left waiting.
void Connection::read_loop() {
  std::string_view payload;
  IncomingMessage message = UnhandledMessage{};
  while (true) {
    const FrameStatus status = splitter_.next(payload);
    if (status == FrameStatus::Ready) {
      dispatch(payload, message);
      continue;
    }
    if (status == FrameStatus::TooLong) {
      end_all(
          Error{ErrorKind::Protocol, "the gateway sent a frame longer than the protocol allows"});
      return;
    }
    // The timeout of -1 lets a quiet connection wait as long as it takes; a time-out outcome is
    // treated below as a lost connection.
    const std::span<char> room = splitter_.room(kReadChunk);
    const ReadResult got =
        socket_.read_some(room.data(), room.size(), std::chrono::milliseconds(-1));
    switch (got.outcome) {
      case ReadOutcome::Data:
        splitter_.commit(got.size);
        continue;
      case ReadOutcome::Closed:
        end_all(Error{ErrorKind::Disconnected, "the gateway closed the connection"});
        return;
      case ReadOutcome::Reset:
        end_all(Error{ErrorKind::Disconnected, "connection reset by the gateway"});
        return;
      case ReadOutcome::TimedOut:
      case ReadOutcome::Failed:
        end_all(Error{ErrorKind::Disconnected, "connection lost: " + got.detail});
        return;
    }
  }
}

void Connection::dispatch(std::string_view payload, IncomingMessage& message) {
  // An open order is read into the item the listing is handed, so that a
  // snapshot's thousands of kilobyte records are neither moved nor copied on
  // their way to its receiver.
  const bool open_order = is_open_order(payload);
  // Both targets are reused from frame to frame: open_order_ for open orders, `message` for the
  // rest. Routing may move their contents out, so nothing may rely on them after dispatch()
  // returns.
  auto decoded = open_order ? decode_open_order(payload, server_version_, open_order_)
                            : decode_message(payload, server_version_, message);
  if (!decoded) {
    // Frames are self-delimiting, so one unreadable message spoils nothing
    // else; the order streams hear of it.
    to_order_streams(Notice{-1, 0, decoded.error().message, {}});
    return;
  }
  if (open_order) {
    to_listing_and_streams(open_order_);
  } else if (!route_market_data(message)) {
    route(message);
  }
}

// Hands a decoded message to its takers, on the reader thread. A type without a handler of its own
// falls to the generic last one and is dropped, so a new message type compiles here without being
// delivered.
void Connection::route(IncomingMessage& message) {
  std::visit(Overloaded{
                 [this](ManagedAccounts& m) {
                   {
                     std::lock_guard lock(mutex_);
                     managed_accounts_ = std::move(m.accounts);
                   }
                   changed_.notify_all();
                 },
                 [this](NextValidId& m) {
                   {
                     std::lock_guard lock(mutex_);
                     // The counter does not go back: if 12 is next and the gateway sends 10, it
                     // stays 12; if it sends 20, it becomes 20.
                     next_order_id_ = std::max(next_order_id_.value_or(m.orderId), m.orderId);
                   }
                   changed_.notify_all();
                 },
                 [this](Notice& m) { route_notice(m); },
                 [this](OrderStatus& m) {
                   // Status messages share the item type of open orders, so an open-orders listing
                   // receives both in arrival order.
                   OpenOrdersItem item(std::move(m));
                   to_listing_and_streams(item);
                 },
                 [this](OpenOrderEnd&) { end_listing(&Connection::open_orders_); },
                 [this](ExecutionDetails& m) {
                   // The order's own channel gets a copy first; the order streams come last
                   // because the record is moved into that call.
                   to_order(m.execution.orderId, m);
                   to_order_streams(std::move(m));
                 },
                 [this](CommissionReport& m) {
                   to_execution_listings(m);
                   to_order_streams(std::move(m));
                 },
                 [this](Position& m) {
                   if (auto listing = current(positions_)) {
                     listing->push(std::move(m));
                   }
                 },
                 [this](PositionEnd&) {
                   // The slot stays taken until release, which cancels the updates
                   // the gateway keeps sending after the end marker.
                   if (auto listing = current(positions_)) {
                     listing->finish(std::nullopt);
                   }
                 },
                 [this](AccountSummaryItem& m) { to_request(m.reqId, std::move(m)); },
                 [this](AccountSummaryEnd& m) {
                   // Finishes the channel but leaves it in requests_, unlike end_request(). The
                   // release hook sends its cancel only if it still finds the entry, and the
                   // summary needs that cancel after its end marker.
                   if (auto channel = find_request(m.reqId)) {
                     channel->finish(std::nullopt);
                   }
                 },
                 [this](PnL& m) { to_request(m.reqId, m); },
                 [this](ContractDetails& m) { to_request(m.reqId, std::move(m)); },
                 [this](ContractDetailsEnd& m) { end_request(m.reqId, std::nullopt); },
                 [this](SymbolSamples& m) {
                   // The whole answer is one message.
                   const int req_id = m.reqId;
                   // Pushed before the request is ended, because a finished channel accepts
                   // nothing more; the item can still be taken afterwards.
                   to_request(req_id, std::move(m));
                   end_request(req_id, std::nullopt);
                 },
                 [](auto&) {},
             },
             message);
}

// Decides whom an error or notice concerns. Ticker notices are handled first; an error for a known
// request ends that request; the rest goes to the order with that id, if the notice has one, and
// to the order streams.
void Connection::route_notice(const Notice& notice) {
  if (route_ticker_notice(notice)) {
    return;
  }
  const bool informational = is_informational(notice.code);
  // The lookup and end_request() lock separately. If the request is released in between,
  // end_request() finds nothing and the notice is dropped.
  if (notice.id != -1 && !informational && find_request(notice.id)) {
    end_request(notice.id, Error{ErrorKind::Gateway,
                                 "TWS error " + std::to_string(notice.code) + ": " + notice.message,
                                 notice.code});
    return;
  }
  if (notice.id == -1 && !informational) {
    std::lock_guard lock(mutex_);
    // Kept for await_next_valid_id(), which adds the latest of these to its own error.
    last_connection_error_ = notice;
  }
  if (notice.id != -1) {
    to_order(notice.id, notice);
  }
  to_order_streams(notice);
}

// May leave `item` moved-from, so callers must be done with it. The order id is read first for the
// same reason.
void Connection::to_listing_and_streams(OpenOrdersItem& item) {
  // An open order is a large record and a snapshot holds thousands: it is
  // copied only for the listeners there are, and moved to the last one.
  const int order_id = std::visit([](const auto& m) { return m.orderId; }, item);
  std::shared_ptr<detail::Channel<OpenOrdersItem>> listing;
  bool order_listeners = false;
  {
    // The listing and the order listeners are looked up under one lock and served after it is
    // released. The local shared_ptr keeps the listing's channel alive even if its slot is emptied
    // meanwhile.
    std::lock_guard lock(mutex_);
    listing = open_orders_;
    order_listeners = has_order_listeners_locked(order_id);
  }
  if (listing) {
    if (!order_listeners) {
      listing->push(std::move(item));
      return;
    }
    // A copy, because the item itself is moved into the order update below.
    listing->push(item);
  }
  if (order_listeners) {
    const OrderUpdate update = std::visit([](auto& m) { return OrderUpdate(std::move(m)); }, item);
    to_order(order_id, update);
    to_order_streams(update);
  }
}

// The caller holds mutex_.
bool Connection::has_order_listeners_locked(int order_id) const {
  return !order_streams_.empty() || order_requests_.contains(order_id);
}

// Frees the slot at the end marker, so that the next request can start while the old subscription
// still holds untaken items. Its later release finds another value in the slot and does nothing.
// The slot is emptied before the notification, which wakes callers waiting for it in
// subscribe_to_slot().
template <typename Item>
void Connection::end_listing(std::shared_ptr<detail::Channel<Item>> Connection::*slot) {
  std::shared_ptr<detail::Channel<Item>> listing;
  {
    std::lock_guard lock(mutex_);
    listing = std::exchange(this->*slot, nullptr);
  }
  changed_.notify_all();
  if (listing) {
    listing->finish(std::nullopt);
  }
}

// Copies a slot under the lock. The copy keeps the channel alive, so it can be pushed to or
// finished without mutex_.
template <typename Slot>
Slot Connection::current(const Slot& slot) const {
  std::lock_guard lock(mutex_);
  return slot;
}

std::shared_ptr<detail::ChannelBase> Connection::find_request(int req_id) const {
  std::lock_guard lock(mutex_);
  auto found = requests_.find(req_id);
  return found == requests_.end() ? nullptr : found->second;
}

// Drops the item when the id is unknown, as with answers still under way after a release, or when
// the request's channel carries another item type.
template <typename Item>
void Connection::to_request(int req_id, Item item) {
  if (auto typed = std::dynamic_pointer_cast<detail::Channel<Item>>(find_request(req_id))) {
    typed->push(std::move(item));
  }
}

// Takes the entry out before finishing the channel. The release hook then finds nothing and sends
// no cancel for a request that is already over.
void Connection::end_request(int req_id, std::optional<Error> error) {
  std::shared_ptr<detail::ChannelBase> channel;
  {
    std::lock_guard lock(mutex_);
    if (auto found = requests_.find(req_id); found != requests_.end()) {
      channel = std::move(found->second);
      requests_.erase(found);
    }
  }
  if (channel) {
    channel->finish(std::move(error));
  }
}

// Sends one framed message. The caller must not hold mutex_, which is taken here, nor be the
// reader thread, as a failed send calls close() and joins it.
Result<void> Connection::send(const FieldWriter& message) {
  // Checked before framing, since frame() requires a payload of at most 16,777,215 bytes. Such a
  // request is refused without harm to the connection.
  if (message.payload().size() > kMaxFrameLength) {
    return Error{ErrorKind::InvalidArgument, "request too large for one TWS API message"};
  }
  if (!is_connected()) {
    return not_connected();
  }
  Result<void> sent = [&] {
    // A lock apart from mutex_, so that a slow send does not hold up the reader's routing.
    std::lock_guard lock(send_mutex_);
    return socket_.send_all(message.framed());
  }();
  if (!sent) {
    // Part of a frame may be out already, and the gateway could not find the next frame's start
    // after it, so a failed send ends the connection.
    close(sent.error());
    return not_connected();
  }
  return {};
}

int Connection::new_request_id() {
  std::lock_guard lock(mutex_);
  return next_request_id_++;
}

// The first answer is kept and serves later calls without a request. The lock is released around
// send(), which takes it itself; an answer arriving before the wait begins is not lost, because
// the wait tests its condition first.
Result<std::vector<std::string>> Connection::managed_accounts() {
  {
    std::lock_guard lock(mutex_);
    if (managed_accounts_) {
      return *managed_accounts_;
    }
  }
  if (Result<void> sent = send(request::managed_accounts()); !sent) {
    return std::move(sent).error();
  }
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, settings_.answer_timeout,
                    [this] { return managed_accounts_.has_value() || closed_.has_value(); });
  if (managed_accounts_) {
    return *managed_accounts_;
  }
  if (closed_) {
    return not_connected_locked();
  }
  return Error{ErrorKind::Timeout, "no managed accounts from the gateway within " +
                                       std::to_string(settings_.answer_timeout.count()) + " ms"};
}

// Returns the next id and moves the counter on under one lock, so two threads cannot get the same
// id from it.
int Connection::next_order_id() {
  std::lock_guard lock(mutex_);
  const int id = next_order_id_.value_or(0);
  next_order_id_ = id + 1;
  return id;
}

// Opens a request that has an id of its own, so several of one kind can run side by side.
// `request` is called once, before this returns, so callers' lambdas may capture their arguments
// by reference. A null `cancel` means that releasing just forgets the request.
template <typename Item>
Result<Subscription<Item>> Connection::subscribe_by_id(
    const std::function<FieldWriter(int)>& request, FieldWriter (*cancel)(int),
    std::optional<std::chrono::milliseconds> idle_limit, Receiver<Item> receive) {
  const int req_id = new_request_id();
  auto channel = std::make_shared<detail::Channel<Item>>(idle_limit, std::move(receive));
  {
    std::lock_guard lock(mutex_);
    if (closed_) {
      return not_connected_locked();
    }
    // Registered before sending, or the reader could drop an answer that comes at once.
    requests_[req_id] = channel;
  }
  // A weak pointer, so that a subscription neither keeps the connection alive nor touches it once
  // it is gone.
  std::weak_ptr<Connection> self = weak_from_this();
  Subscription<Item> subscription(channel, [self, req_id, channel, cancel] {
    auto connection = self.lock();
    if (!connection) {
      return;
    }
    {
      std::lock_guard lock(connection->mutex_);
      auto found = connection->requests_.find(req_id);
      if (found == connection->requests_.end() || found->second != channel) {
        return;  // ended by an error for it: nothing left to cancel
      }
      // Removed before the cancel goes out: items still arriving find no channel, and the lock is
      // free for send().
      connection->requests_.erase(found);
    }
    if (cancel != nullptr) {
      (void)connection->send(cancel(req_id));
    }
  });
  // On failure the local subscription is destroyed, and its hook removes the entry unless
  // end_all() already has.
  if (Result<void> sent = send(request(req_id)); !sent) {
    return std::move(sent).error();
  }
  return subscription;
}

// Opens a request whose answers carry no id, so one may run at a time. It waits up to the answer
// timeout for an earlier one to free the slot, then gives the channel the same time as its idle
// limit.
template <typename Item>
Result<Subscription<Item>> Connection::subscribe_to_slot(
    std::shared_ptr<detail::Channel<Item>> Connection::*slot, const FieldWriter& request,
    std::optional<FieldWriter> cancel, std::string_view what, Receiver<Item> receive) {
  auto channel =
      std::make_shared<detail::Channel<Item>>(settings_.answer_timeout, std::move(receive));
  {
    std::unique_lock lock(mutex_);
    const bool free = changed_.wait_for(lock, settings_.answer_timeout, [this, slot] {
      return !(this->*slot) || closed_.has_value();
    });
    // The wait also ends when the connection closes, so this is tested before the slot counts as
    // free.
    if (closed_) {
      return not_connected_locked();
    }
    if (!free) {
      return Error{ErrorKind::Timeout,
                   "an earlier " + std::string(what) + " request is still active"};
    }
    this->*slot = channel;
  }
  std::weak_ptr<Connection> self = weak_from_this();
  Subscription<Item> subscription(channel, [self, slot, channel, cancel = std::move(cancel)] {
    auto connection = self.lock();
    if (!connection) {
      return;
    }
    {
      std::lock_guard lock(connection->mutex_);
      // The slot is empty or taken by a successor when the listing has ended; there is then
      // nothing to cancel or free.
      if ((*connection).*slot != channel) {
        return;
      }
    }
    // Cancel before freeing the slot, so that the gateway cannot see a next
    // request ahead of this cancel and cancel that one instead.
    if (cancel) {
      (void)connection->send(*cancel);
    }
    {
      std::lock_guard lock(connection->mutex_);
      // Tested again because the lock was released for the send: meanwhile the listing may have
      // ended and a new request taken the slot.
      if ((*connection).*slot == channel) {
        (*connection).*slot = nullptr;
      }
    }
    connection->changed_.notify_all();
  });
  if (Result<void> sent = send(request); !sent) {
    return std::move(sent).error();
  }
  return subscription;
}

// A caller still holding one positions subscription gets a timeout error for a second, since the
// slot stays taken until release.
Result<Subscription<Position>> Connection::positions(Receiver<Position> receive) {
  return subscribe_to_slot(&Connection::positions_, request::positions(),
                           request::cancel_positions(), "positions", std::move(receive));
}

Result<Subscription<AccountSummaryItem>> Connection::account_summary(
    std::string_view group, const std::vector<std::string>& tags) {
  return subscribe_by_id<AccountSummaryItem>(
      [&](int req_id) { return request::account_summary(req_id, group, tags); },
      &request::cancel_account_summary, settings_.answer_timeout);
}

Result<Subscription<OpenOrdersItem>> Connection::all_open_orders(Receiver<OpenOrdersItem> receive) {
  // The protocol has no cancel for this request; releasing frees the slot.
  return subscribe_to_slot(&Connection::open_orders_, request::all_open_orders(), std::nullopt,
                           "open-orders", std::move(receive));
}

// No idle limit: these updates have no end marker, and a quiet spell between them is no failure.
Result<Subscription<PnL>> Connection::pnl(std::string_view account, std::string_view model_code) {
  return subscribe_by_id<PnL>([&](int req_id) { return request::pnl(req_id, account, model_code); },
                              &request::cancel_pnl, std::nullopt);
}

// Sends nothing to the gateway, just listens to what arrives for orders. Several streams can exist
// at once, each with its own channel, and releasing one merely takes it off the list.
Result<Subscription<OrderUpdate>> Connection::order_updates() {
  auto channel = std::make_shared<detail::Channel<OrderUpdate>>();
  {
    std::lock_guard lock(mutex_);
    if (closed_) {
      return not_connected_locked();
    }
    order_streams_.push_back(channel);
  }
  std::weak_ptr<Connection> self = weak_from_this();
  return Subscription<OrderUpdate>(channel, [self, channel] {
    if (auto connection = self.lock()) {
      std::lock_guard lock(connection->mutex_);
      std::erase(connection->order_streams_, channel);
    }
  });
}

Result<Subscription<ContractDetails>> Connection::contract_details(const Contract& contract) {
  // The protocol has no cancel for this request.
  return subscribe_by_id<ContractDetails>(
      [&](int req_id) { return request::contract_details(req_id, contract); }, nullptr,
      settings_.answer_timeout);
}

// Turns a one-message request into a blocking call. take() returns on the answer, an error, a lost
// connection or the idle limit, and the local subscription is released on return.
Result<std::vector<ContractDescription>> Connection::matching_symbols(std::string_view pattern) {
  Result<Subscription<SymbolSamples>> answer = subscribe_by_id<SymbolSamples>(
      [&](int req_id) { return request::matching_symbols(req_id, pattern); }, nullptr,
      settings_.answer_timeout);
  if (!answer) {
    return std::move(answer).error();
  }
  if (std::optional<SymbolSamples> samples = answer->take()) {
    return std::move(samples->contracts);
  }
  // Asked only after take() came back empty, as an answer that arrived before the end still
  // counts.
  if (std::optional<Error> error = answer->error()) {
    return *std::move(error);
  }
  return Error{ErrorKind::Protocol, "the gateway ended the symbol search without an answer"};
}

}  // namespace tws

namespace tws {

// The requests of connection_market_data.cpp.
template Result<Subscription<MarketDataItem>> Connection::subscribe_by_id<MarketDataItem>(
    const std::function<FieldWriter(int)>&, FieldWriter (*)(int),
    std::optional<std::chrono::milliseconds>, Receiver<MarketDataItem>);
// The template bodies are in this source file, so each item type used from another one needs its
// instantiation here; without it the program does not link.
template Result<Subscription<ExecutionsItem>> Connection::subscribe_by_id<ExecutionsItem>(
    const std::function<FieldWriter(int)>&, FieldWriter (*)(int),
    std::optional<std::chrono::milliseconds>, Receiver<ExecutionsItem>);
template Result<Subscription<PnLSingle>> Connection::subscribe_by_id<PnLSingle>(
    const std::function<FieldWriter(int)>&, FieldWriter (*)(int),
    std::optional<std::chrono::milliseconds>, Receiver<PnLSingle>);
template Result<Subscription<CompletedOrder>> Connection::subscribe_to_slot<CompletedOrder>(
    std::shared_ptr<detail::Channel<CompletedOrder>> Connection::*, const FieldWriter&,
    std::optional<FieldWriter>, std::string_view, Receiver<CompletedOrder>);
template void Connection::end_listing<CompletedOrder>(
    std::shared_ptr<detail::Channel<CompletedOrder>> Connection::*);
template void Connection::to_request<MarketDataItem>(int, MarketDataItem);
template void Connection::to_request<ExecutionsItem>(int, ExecutionsItem);
template void Connection::to_request<PnLSingle>(int, PnLSingle);
template std::shared_ptr<detail::Channel<CompletedOrder>> Connection::current(
    const std::shared_ptr<detail::Channel<CompletedOrder>>&) const;

}  // namespace tws
