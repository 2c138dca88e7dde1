/*
 * Applies one broker event to the BrokerState in place: std::visit picks the handler for the
 * event's kind, and the handlers move its data into the state. Position and order lists are sorted
 * by account. Those for the current account replace what is there, those for another are dropped,
 * and those that name an account before any is current wait in buffers. A change of account clears
 * the old lists first and takes over the buffered ones after, and that order must be kept. Metrics
 * are cached by account, so they outlive a change.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "debug/debug_switch.hpp"
#include "state/broker_state.hpp"
#include "state/debug_form.hpp"
#include "state/instrument_merge.hpp"

namespace quorvane {

namespace {

// An empty result stands for metrics not yet received for that account. Callers store it as it is,
// so the previous account's figures do not stay on show.
std::optional<AccountMetrics> cached_metrics(const BrokerState& state,
                                             const std::string& account_id) {
  const auto entry = state.metrics_cache.find(account_id);
  if (entry == state.metrics_cache.end()) {
    return std::nullopt;
  }
  return entry->second;
}

// Positions often arrive with only an instrument id; the symbol comes from the
// first instrument with that id when it is already known.
void fill_missing_symbols(const std::vector<Instrument>& instruments,
                          std::vector<Position>& positions) {
  const auto needs_symbol = [](const Position& position) {
    return !position.symbol && position.positionKey && position.positionKey->instrumentId;
  };
  // Spares building the map when nothing would use it, as when the positions bring their own
  // symbols.
  if (std::none_of(positions.begin(), positions.end(), needs_symbol)) {
    return;
  }
  // Built once per list so that a snapshot of thousands of positions fills in
  // linear time.
  std::unordered_map<std::string_view, const Instrument*> by_id;
  for (const Instrument& instrument : instruments) {
    if (instrument.id) {
      // try_emplace keeps the first instrument when an id occurs twice. The keys only view the
      // ids, so the instrument list must not change while the map is in use.
      by_id.try_emplace(*instrument.id, &instrument);
    }
  }
  for (Position& position : positions) {
    if (!needs_symbol(position)) {
      continue;
    }
    const auto match = by_id.find(*position.positionKey->instrumentId);
    // A position whose instrument is not known yet keeps its empty symbol.
    if (match != by_id.end()) {
      position.symbol = match->second->symbol;
    }
  }
}

// Where a position or order list received for account_id belongs.
enum class ListTarget {
  HeldBack,  // no current account yet: kept until one is known
  Current,   // for the current account, or for no particular account
  Dropped,   // for another account
};

ListTarget list_target(const BrokerState& state, const std::string& account_id) {
  // With no current account, a list for "A" is held back; with "A" current, a list for "B" is
  // dropped. A list without an account id is not held back, as no account could claim it later.
  if (!state.current_account && !account_id.empty()) {
    return ListTarget::HeldBack;
  }
  return is_current_account(state, account_id) ? ListTarget::Current : ListTarget::Dropped;
}

// Lives for a single event. It refers to the caller's state and asks for the debug switch once, so
// the handlers can skip formatting their log lines while it is off.
class EventApplier {
 public:
  explicit EventApplier(BrokerState& state)
      : state_(state), lines_on_(debug_enabled(DebugArea::State)) {}

  void operator()(event::Accounts& event) {
    const std::optional<std::string> old_id = current_account_id(state_);
    // Copied out now, because event.current is moved into the state before take_held_back needs
    // the id.
    std::optional<std::string> new_id;
    if (event.current) {
      new_id = event.current->id;
    }
    if (lines_on_) {
      fmt::print(stderr, "[state] ACCOUNTS: old_current={} new_current={} available={}\n",
                 debug_form(old_id), debug_form(new_id), event.accounts.size());
    }
    // Naming the same current account again leaves metrics, positions and orders alone; only a
    // different id puts them out of date.
    if (old_id != new_id) {
      state_.metrics = new_id ? cached_metrics(state_, *new_id) : std::nullopt;
      forget_lists();
      if (lines_on_) {
        fmt::print(stderr, "[state] Account changed — metrics_cached={}\n",
                   state_.metrics.has_value());
      }
    }
    state_.current_account = std::move(event.current);
    state_.accounts = std::move(event.accounts);
    // Comes after forget_lists, which would otherwise wipe the lists taken over here and reset
    // their received flags.
    if (new_id) {
      take_held_back(*new_id);
    }
    discard_held_back();
  }

  void operator()(event::AccountSwitched& event) {
    const std::optional<std::string> old_id = current_account_id(state_);
    if (lines_on_) {
      fmt::print(stderr, "[state] ACCOUNT_SWITCHED: old={} new={}\n", debug_form(old_id),
                 event.account_id);
    }
    const auto found =
        std::find_if(state_.accounts.begin(), state_.accounts.end(),
                     [&](const Account& account) { return account.id == event.account_id; });
    // An unknown id changes nothing: the account that was current stays so, with its lists and
    // metrics.
    if (found == state_.accounts.end()) {
      if (lines_on_) {
        fmt::print(stderr, "[state] ACCOUNT_SWITCHED: account {} not found in accounts list\n",
                   event.account_id);
      }
      return;
    }
    // An empty old id does not equal the event's, so the first account to become current counts as
    // a change and gets its held-back lists.
    const bool same = old_id == event.account_id;
    state_.current_account = *found;
    state_.metrics = cached_metrics(state_, event.account_id);
    if (!same) {
      forget_lists();
      // Lists held back while no account was current belong to the account
      // that has just become known, exactly as when an account list names it.
      take_held_back(event.account_id);
      discard_held_back();
    }
    if (lines_on_) {
      fmt::print(stderr, "[state] Switched to account {}, same={}, metrics_cached={}\n",
                 event.account_id, same, state_.metrics.has_value());
    }
  }

  void operator()(event::AccountMetrics& event) {
    const bool matches = is_current_account(state_, event.account_id);
    if (lines_on_) {
      fmt::print(stderr, "[state] ACCOUNT_METRICS accountId={} current={} matches={}\n",
                 event.account_id, debug_form(current_account_id(state_)), matches);
    }
    if (!event.account_id.empty()) {
      // Stored for accounts that are not current too, so that a later switch finds them. Copied,
      // because the same metrics are moved into the state below when the account matches.
      state_.metrics_cache.insert_or_assign(event.account_id, event.metrics);
    }
    if (matches) {
      const AccountMetrics& metrics = event.metrics;
      if (lines_on_) {
        fmt::print(stderr, "[state] Metrics values: equity={} bp={} openPl={} dayRpl={}\n",
                   debug_form(metrics.equity), debug_form(metrics.stockBuyingPower),
                   debug_form(metrics.openPl), debug_form(metrics.dayClosedPl));
      }
      state_.metrics = std::move(event.metrics);
    }
  }

  void operator()(event::Orders& event) {
    place_list(event.account_id, std::move(event.orders), state_.buffered_orders, state_.orders,
               state_.orders_received);
  }

  void operator()(event::Positions& event) {
    // Only a list used right away needs its symbols now. A held-back one gets them in
    // take_held_back, when more instruments may be known, and for a dropped one the work would be
    // wasted.
    if (list_target(state_, event.account_id) == ListTarget::Current) {
      fill_missing_symbols(state_.instruments, event.positions);
    }
    place_list(event.account_id, std::move(event.positions), state_.buffered_positions,
               state_.positions, state_.positions_received);
  }

  void operator()(event::Instruments& event) {
    if (lines_on_) {
      for (const Instrument& instrument : event.instruments) {
        fmt::print(stderr, "[state] INSTRUMENT sym={} additionalFields={}\n",
                   debug_form(instrument.symbol), debug_form(instrument.additionalFields));
      }
    }
    merge_instruments(state_.instruments, std::move(event.instruments));
  }

  void operator()(event::PriceUpdate& event) {
    const Quote& update = event.quote;
    if (lines_on_) {
      fmt::print(stderr, "[state] PRICE_UPDATE symbol={} bid={} ask={} last={}\n", update.symbol,
                 debug_form(update.bid), debug_form(update.ask), debug_form(update.last));
    }
    auto [entry, inserted] = state_.quotes.try_emplace(update.symbol);
    Quote& stored = entry->second;
    // A first update creates a blank quote, so its symbol is set here; the other values come
    // through the tests below.
    if (inserted) {
      stored.symbol = update.symbol;
    }
    // A partial update keeps the values it does not carry.
    if (update.bid) {
      // With bid 10.00 and ask 10.02 stored, an update that carries only bid 10.01 leaves 10.01
      // and 10.02.
      stored.bid = update.bid;
    }
    if (update.ask) {
      stored.ask = update.ask;
    }
    if (update.last) {
      stored.last = update.last;
    }
    if (update.time) {
      stored.time = update.time;
    }
    for (auto field : {&Quote::bid_size, &Quote::ask_size, &Quote::last_size, &Quote::volume,
                       &Quote::previous_close}) {
      // The same rule applied through pointers to members. The fields named in the braced list
      // must share one type for it to compile.
      if (update.*field) {
        stored.*field = update.*field;
      }
    }
    if (update.delayed) {
      stored.delayed = update.delayed;
    }
  }

  void operator()(event::ShortLocateDestinations& event) {
    if (lines_on_) {
      fmt::print(stderr, "[state] SHORT_LOCATE_DESTINATIONS: {}\n", debug_form(event.destinations));
    }
    state_.short_locate_destinations = std::move(event.destinations);
  }

  void operator()(event::ShortLocateUpdate& event) {
    ShortLocate& locate = event.locate;
    if (lines_on_) {
      fmt::print(stderr, "[state] SHORT_LOCATE_UPDATE: id={} symbol={} status={}\n", locate.id,
                 locate.symbol, short_locate_status_name(locate.status));
    }
    std::vector<ShortLocate>& locates = state_.short_locates;
    const auto existing =
        std::find_if(locates.begin(), locates.end(),
                     [&](const ShortLocate& known) { return known.id == locate.id; });
    // A known id is replaced whole and in its place, not merged field by field as quotes are; a
    // new id goes to the end, so the list keeps the order of first arrival.
    if (existing != locates.end()) {
      *existing = std::move(locate);
    } else {
      locates.push_back(std::move(locate));
    }
  }

  void operator()(event::DefaultRoutes& event) {
    if (lines_on_) {
      fmt::print(stderr, "[state] DEFAULT_ROUTES: {}\n", debug_form(event.routes));
    }
    // Replaced as a whole: a route that the event does not carry is gone afterwards.
    state_.default_routes = std::move(event.routes);
  }

  // Changes nothing, but has to exist because std::visit must be able to call the applier with
  // each kind of event.
  void operator()(event::Idle&) {}

 private:
  // Shared by positions and orders; the caller passes the buffer, list and flag that belong
  // together. The received list is moved from only when it is kept.
  template <typename Record>
  void place_list(const std::string& account_id, std::vector<Record>&& list,
                  std::map<std::string, std::vector<Record>>& held_back,
                  std::vector<Record>& current, bool& received) {
    switch (list_target(state_, account_id)) {
      case ListTarget::HeldBack:
        // A later list for the same account replaces the earlier one, since each is taken as the
        // full list.
        held_back.insert_or_assign(account_id, std::move(list));
        return;
      case ListTarget::Current:
        current = std::move(list);
        // Set for an empty list too, which tells an account without positions or orders from one
        // whose list has not arrived.
        received = true;
        return;
      case ListTarget::Dropped:
        return;
    }
  }

  // Makes the lists held back for the account that has just become current
  // its positions and orders.
  void take_held_back(const std::string& account_id) {
    // extract takes the list out of the map. When none was held back for this account the handle
    // tests false, and the current list and its flag stay as they were.
    if (auto held = state_.buffered_positions.extract(account_id)) {
      fill_missing_symbols(state_.instruments, held.mapped());
      if (lines_on_) {
        fmt::print(stderr, "[state] Applying {} buffered positions for account {}\n",
                   held.mapped().size(), account_id);
      }
      state_.positions = std::move(held.mapped());
      state_.positions_received = true;
    }
    if (auto held = state_.buffered_orders.extract(account_id)) {
      if (lines_on_) {
        fmt::print(stderr, "[state] Applying {} buffered orders for account {}\n",
                   held.mapped().size(), account_id);
      }
      state_.orders = std::move(held.mapped());
      state_.orders_received = true;
    }
  }

  // The lists of the account that was current say nothing about the next
  // one, whose lists are unknown until they arrive.
  void forget_lists() {
    state_.positions.clear();
    state_.orders.clear();
    // The flags fall together with the lists; otherwise the emptied lists would read as an account
    // that has nothing.
    state_.positions_received = false;
    state_.orders_received = false;
  }

  // Once an account is current, lists held back for any other account are stale.
  void discard_held_back() {
    state_.buffered_positions.clear();
    state_.buffered_orders.clear();
  }

  BrokerState& state_;
  bool lines_on_;
};

}  // namespace

// Takes the event by value so that the handlers can move out of it without touching the caller's
// copy.
void apply_event(BrokerState& state, BrokerEvent event) {
  std::visit(EventApplier(state), event);
}

}  // namespace quorvane
