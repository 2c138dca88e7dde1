/*
 * Feeds broker events through apply_event and compares the resulting state with one put together
 * by hand. Two small tests first pin the starting state and the rule for which account ids count
 * as current. After them comes a table of event sequences: sequence_cases pairs each list of
 * events with a builder for the expected state, and one test replays each row on a fresh state.
 * settled_on_a and settled_on_a_state describe the same situation twice, once as events and once
 * as fields, so a change to one needs the same change to the other. The later tests look at
 * received flags between events, long instrument merges, partial quotes and silence on stderr.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "state/broker_state.hpp"
#include "state_test_support.hpp"

namespace quorvane {
namespace {

using namespace testing_support;

TEST(BrokerStateTest, FreshStateIsEmptyAndDisconnected) {
  const BrokerState state = new_state();
  EXPECT_EQ(state.connection_status, "Disconnected");
  EXPECT_FALSE(state.current_account);
  EXPECT_FALSE(state.metrics);
  EXPECT_TRUE(state.accounts.empty());
  EXPECT_TRUE(state.quotes.empty());
  // With no current account there is no id to give, so the result is empty rather than an empty
  // string, which has a meaning of its own for events.
  EXPECT_FALSE(current_account_id(state));
}

TEST(BrokerStateTest, CurrentAccountRules) {
  BrokerState state = new_state();
  // This permissive answer does not mean that a named list is applied at once: the table below
  // expects lists for a named account to be held back while no account is current.
  EXPECT_TRUE(is_current_account(state, "A")) << "no current account: everything matches";
  state.current_account = account("A");
  EXPECT_EQ(current_account_id(state), "A");
  EXPECT_TRUE(is_current_account(state, "A"));
  EXPECT_TRUE(is_current_account(state, "")) << "an empty id is for no particular account";
  EXPECT_FALSE(is_current_account(state, "B"));
  EXPECT_FALSE(is_current_account(state, "a")) << "ids compare case-sensitively";
}

// A state reached through events: current account A among A and B, with
// metrics, one position and one order for A.
std::vector<BrokerEvent> settled_on_a() {
  // The account list comes first so that A is already current when its metrics and lists arrive.
  // The metrics carry the id A, so they reach the cache as well as the current metrics.
  return {event::Accounts{{account("A"), account("B")}, account("A")},
          event::AccountMetrics{metrics_with_equity(100), "A"},
          event::Positions{"A", {position("AAPL")}}, event::Orders{"A", {order("o1")}}};
}

// Sets the fields directly instead of calling apply_event, so that comparing it with the replayed
// settled_on_a events is a real check.
BrokerState settled_on_a_state() {
  BrokerState state = new_state();
  state.accounts = {account("A"), account("B")};
  state.current_account = account("A");
  state.metrics = metrics_with_equity(100);
  // The cache holds its own entry for A next to the current metrics. Rows that switch accounts
  // depend on it, since the current metrics are then loaded from here.
  state.metrics_cache = {{"A", metrics_with_equity(100)}};
  state.positions = {position("AAPL")};
  state.orders = {order("o1")};
  state.positions_received = true;
  state.orders_received = true;
  return state;
}

// The same state after account B, with cached metrics of 200, became current.
BrokerState settled_on_b_state() {
  BrokerState state = settled_on_a_state();
  state.current_account = account("B");
  state.metrics = metrics_with_equity(200);
  // Added beside A's entry, not in place of it: after the switch the cache holds 100 for A and 200
  // for B.
  state.metrics_cache["B"] = metrics_with_equity(200);
  state.positions.clear();
  state.orders.clear();
  // The flags go back to false along with the lists, because nothing has arrived for B yet. Empty
  // lists with true flags would mean that B is known to have no positions or orders.
  state.positions_received = false;
  state.orders_received = false;
  return state;
}

// A state whose only account, A, is current and nothing else is known.
BrokerState only_account_a_state() {
  BrokerState state = new_state();
  state.accounts = {account("A")};
  state.current_account = account("A");
  return state;
}

// Appends the second sequence to the first, keeping the order of both. Both vectors are taken by
// value, so the events can be moved out of the local copy.
std::vector<BrokerEvent> then(std::vector<BrokerEvent> first, std::vector<BrokerEvent> more) {
  for (BrokerEvent& event : more) {
    first.push_back(std::move(event));
  }
  return first;
}

// One row of the table: the events are applied in order to a fresh state, and only the state after
// the last one is compared.
struct SequenceCase {
  std::string name;
  std::vector<BrokerEvent> events;
  // A function rather than a stored state, so a row can name a shared builder such as
  // settled_on_a_state or start from one in a lambda and change a few fields.
  std::function<BrokerState()> expected;
};

// The rows are independent of each other. Where an expected state leaves a field alone, that field
// must still have the value its builder started with.
std::vector<SequenceCase> sequence_cases() {
  return {
      {"orders held back until the account list names their account",
       {event::Orders{"A", {order("o1")}}, event::Orders{"B", {order("o2")}},
        event::Accounts{{account("A"), account("B")}, account("A")}},
       [] {
         // Both order lists arrive before any account is current. Once the list names A, o1
         // appears and B's o2 does not; positions_received stays false because no positions came.
         BrokerState s = new_state();
         s.accounts = {account("A"), account("B")};
         s.current_account = account("A");
         s.orders = {order("o1")};
         s.orders_received = true;
         return s;
       }},
      {"a later held-back list replaces an earlier one for the same account",
       {event::Positions{"A", {position("OLD")}}, event::Positions{"A", {position("NEW")}},
        event::Accounts{{account("A")}, account("A")}},
       [] {
         BrokerState s = only_account_a_state();
         s.positions = {position("NEW")};
         s.positions_received = true;
         return s;
       }},
      {"held-back positions get their symbols from known instruments",
       {event::Instruments{{instrument("7", "MSFT")}},
        event::Positions{"A", {position(std::nullopt, "7"), position(std::nullopt, "8")}},
        event::Accounts{{account("A")}, account("A")}},
       [] {
         // Position 7 takes the symbol MSFT from the instrument with that id. No instrument has id
         // 8, so that position is kept without a symbol.
         BrokerState s = only_account_a_state();
         s.instruments = {instrument("7", "MSFT")};
         s.positions = {position("MSFT", "7"), position(std::nullopt, "8")};
         s.positions_received = true;
         return s;
       }},
      {"an account list without a current account discards held-back lists",
       {event::Orders{"A", {order("o1")}}, event::Accounts{{account("A")}, std::nullopt}},
       [] {
         // Naming no current account is an answer too: o1 is not applied, and orders_received
         // stays false.
         BrokerState s = new_state();
         s.accounts = {account("A")};
         return s;
       }},
      {"lists with an empty account id are taken whatever is current",
       {event::Orders{"", {order("o1")}}, event::Positions{"", {position("AAPL")}}},
       [] {
         // No account is current here, yet nothing is held back: an empty id means the list
         // applies directly and sets its flag.
         BrokerState s = new_state();
         s.orders = {order("o1")};
         s.positions = {position("AAPL")};
         s.positions_received = true;
         s.orders_received = true;
         return s;
       }},
      {"an empty list that arrives for the current account is known to be empty",
       {event::Accounts{{account("A")}, account("A")}, event::Orders{"A", {}},
        event::Positions{"B", {position("X")}}},
       [] {
         // Only the flag tells this apart from no orders having arrived. The positions were for B
         // while A is current, so positions_received stays false.
         BrokerState s = only_account_a_state();
         s.orders_received = true;
         return s;
       }},
      {"an empty list held back is known once its account becomes current",
       {event::Positions{"A", {}}, event::Accounts{{account("A")}, account("A")}},
       [] {
         BrokerState s = only_account_a_state();
         s.positions_received = true;
         return s;
       }},
      {"lists for another account are dropped",
       then(settled_on_a(),
            {event::Orders{"B", {order("o9")}}, event::Positions{"B", {position("X")}}}),
       settled_on_a_state},
      {"current positions get symbols filled, never overwritten",
       {event::Instruments{
            {instrument("7", "MSFT"), instrument("8", "IBM"), instrument("7", "MSFT.OLD")}},
        event::Positions{
            "", {position(std::nullopt, "7"), position("OWN", "8"), position(std::nullopt)}}},
       [] {
         // Two instruments share id 7, and the position takes the symbol of the first, MSFT. Both
         // stay in the list since their symbols differ. The position with its own symbol OWN keeps
         // it although id 8 is IBM.
         BrokerState s = new_state();
         s.instruments = {instrument("7", "MSFT"), instrument("8", "IBM"),
                          instrument("7", "MSFT.OLD")};
         s.positions = {position("MSFT", "7"), position("OWN", "8"), position(std::nullopt)};
         s.positions_received = true;
         return s;
       }},
      {"an account list that repeats the current account keeps everything",
       then(settled_on_a(), {event::Accounts{{account("A"), account("B")}, account("A")}}),
       settled_on_a_state},
      {"an account list naming another account swaps in its cached metrics",
       then(settled_on_a(), {event::AccountMetrics{metrics_with_equity(200), "B"},
                             event::Accounts{{account("A"), account("B")}, account("B")}}),
       settled_on_b_state},
      {"an account list without a current account clears the account's data",
       then(settled_on_a(), {event::Accounts{{account("A")}, std::nullopt}}),
       [] {
         // metrics_cache is left as it was: A's entry of 100 outlives the loss of the current
         // account. The account list is replaced as a whole, so B is gone.
         BrokerState s = settled_on_a_state();
         s.accounts = {account("A")};
         s.current_account.reset();
         s.metrics.reset();
         s.positions.clear();
         s.orders.clear();
         s.positions_received = false;
         s.orders_received = false;
         return s;
       }},
      {"metrics for another account only go to the cache",
       then(settled_on_a(), {event::AccountMetrics{metrics_with_equity(200), "B"}}),
       [] {
         // The current metrics stay at 100, A's value, while 200 waits under B for a later switch.
         BrokerState s = settled_on_a_state();
         s.metrics_cache["B"] = metrics_with_equity(200);
         return s;
       }},
      {"metrics without an account id apply without being cached",
       {event::AccountMetrics{metrics_with_equity(5), ""}},
       [] {
         // Without an id there is no key to store the record under, so metrics_cache stays empty.
         BrokerState s = new_state();
         s.metrics = metrics_with_equity(5);
         return s;
       }},
      {"a newer metrics record replaces the cached one",
       then(settled_on_a(), {event::AccountMetrics{metrics_with_equity(150), "A"}}),
       [] {
         BrokerState s = settled_on_a_state();
         s.metrics = metrics_with_equity(150);
         s.metrics_cache["A"] = metrics_with_equity(150);
         return s;
       }},
      {"switching to another account takes its cached metrics and clears the lists",
       then(settled_on_a(),
            {event::AccountMetrics{metrics_with_equity(200), "B"}, event::AccountSwitched{"B"}}),
       settled_on_b_state},
      {"switching to the current account keeps the lists and reloads the metrics",
       then(settled_on_a(),
            {event::AccountMetrics{metrics_with_equity(7), ""}, event::AccountSwitched{"A"}}),
       settled_on_a_state},
      {"switching to the current account without cached metrics leaves none",
       {event::Accounts{{account("A")}, account("A")},
        event::AccountMetrics{metrics_with_equity(7), ""}, event::Orders{"A", {order("o1")}},
        event::AccountSwitched{"A"}},
       [] {
         // The metrics of 7 came without an id and were never cached. Switching to A reloads from
         // the cache, finds no entry and leaves the metrics unset, while the orders survive
         // because the account did not change.
         BrokerState s = only_account_a_state();
         s.orders = {order("o1")};
         s.orders_received = true;
         return s;
       }},
      {"switching to an unknown account changes nothing",
       then(settled_on_a(), {event::AccountSwitched{"Z"}}), settled_on_a_state},
      {"switching away from no account applies what was held back for the new one",
       {event::Accounts{{account("A"), account("B")}, std::nullopt},
        event::Positions{"A", {position(std::nullopt, "7")}}, event::Orders{"A", {order("o1")}},
        event::Orders{"B", {order("o2")}}, event::Instruments{{instrument("7", "MSFT")}},
        event::AccountSwitched{"A"}},
       [] {
         // The instrument arrives after the position list was held back, and the position still
         // ends up as MSFT. B's o2 does not show, since the switch is to A.
         BrokerState s = new_state();
         s.accounts = {account("A"), account("B")};
         s.current_account = account("A");
         s.instruments = {instrument("7", "MSFT")};
         s.positions = {position("MSFT", "7")};
         s.orders = {order("o1")};
         s.positions_received = true;
         s.orders_received = true;
         return s;
       }},
      {"instruments are replaced by symbol in place and appended otherwise",
       {event::Instruments{{instrument("1", "AAPL", "v1"), instrument("2", "MSFT")}},
        event::Instruments{{instrument("1", "AAPL", "v2"), instrument("3", std::nullopt, "n1"),
                            instrument("4", std::nullopt, "n2"), instrument("5", "IBM", "i1"),
                            instrument("5", "IBM", "i2")}}},
       [] {
         // Records without a symbol count as the same entry, so id 4 replaces id 3. The match also
         // works within one event: the second IBM record, i2, replaces i1, which was appended just
         // before it.
         BrokerState s = new_state();
         s.instruments = {instrument("1", "AAPL", "v2"), instrument("2", "MSFT"),
                          instrument("4", std::nullopt, "n2"), instrument("5", "IBM", "i2")};
         return s;
       }},
      {"price updates merge into the stored quote",
       {event::PriceUpdate{quote("AAPL", 1, 2)}, event::PriceUpdate{quote("AAPL", std::nullopt, 3)},
        event::PriceUpdate{quote("MSFT", std::nullopt, std::nullopt, 9)}},
       [] {
         // The second update has no first price, so the stored 1 stays while 3 replaces 2, giving
         // 1 and 3.
         BrokerState s = new_state();
         s.quotes = {{"AAPL", quote("AAPL", 1, 3)},
                     {"MSFT", quote("MSFT", std::nullopt, std::nullopt, 9)}};
         return s;
       }},
      {"short-locate destinations and default routes are replaced as a whole",
       {event::ShortLocateDestinations{{"LOC1", "LOC2"}}, event::ShortLocateDestinations{{"LOC3"}},
        event::DefaultRoutes{{{"A", {{"STOCK", "SMART"}}}, {"B", {}}}},
        event::DefaultRoutes{{{"A", {{"OPTION", "CBOE"}}}}}, event::Idle{}},
       [] {
         // Nothing is merged here: the second routes event drops B and also A's STOCK route,
         // leaving only OPTION. Idle changes nothing.
         BrokerState s = new_state();
         s.short_locate_destinations = {"LOC3"};
         s.default_routes = {{"A", {{"OPTION", "CBOE"}}}};
         return s;
       }},
  };
}

TEST(ApplyEventTest, EventSequencesGiveTheExpectedState) {
  for (const SequenceCase& test_case : sequence_cases()) {
    // Adds the row's name to a failure message. Because the comparison is an EXPECT, a failing row
    // does not stop the ones after it.
    SCOPED_TRACE(test_case.name);
    BrokerState state = new_state();
    for (const BrokerEvent& event : test_case.events) {
      apply_event(state, event);
    }
    EXPECT_EQ(state, test_case.expected());
  }
}

// Checks the flags between events, which the table cannot do since it compares only final states.
TEST(ApplyEventTest, AnEmptyListThatArrivedDiffersFromOneThatNeverArrived) {
  BrokerState state = new_state();
  apply_event(state, event::Accounts{{account("A"), account("B")}, account("A")});
  const auto received = [&](AccountPart part) { return part_received(state, part); };
  EXPECT_FALSE(received(AccountPart::Positions));
  EXPECT_FALSE(received(AccountPart::Orders));
  EXPECT_FALSE(received(AccountPart::Metrics));

  apply_event(state, event::Positions{"A", {}});
  // A default-constructed record still counts as arrived, so the answer depends on having metrics
  // at all and not on the values in them.
  apply_event(state, event::AccountMetrics{AccountMetrics{}, "A"});
  EXPECT_TRUE(received(AccountPart::Positions));
  EXPECT_TRUE(state.positions.empty());
  EXPECT_FALSE(received(AccountPart::Orders));
  EXPECT_TRUE(received(AccountPart::Metrics)) << "metrics with no values have arrived";

  // What arrived for A says nothing about B.
  apply_event(state, event::AccountSwitched{"B"});
  // B had no cached metrics, so the switch leaves its metrics as not received, just like the
  // lists.
  EXPECT_FALSE(received(AccountPart::Positions));
  EXPECT_FALSE(received(AccountPart::Metrics));
  apply_event(state, event::Orders{"B", {}});
  EXPECT_TRUE(received(AccountPart::Orders));

  EXPECT_EQ(part_name(AccountPart::Metrics), "metrics");
  EXPECT_EQ(part_name(AccountPart::Positions), "positions");
  EXPECT_EQ(part_name(AccountPart::Orders), "orders");
}

// Merging a long list in one event must give the same order and contents as merging its records
// one by one. The sizes mix replacements, appends, repeated symbols and records without a symbol.
TEST(ApplyEventTest, LongInstrumentListMergesLikeTheSameInstrumentsOneAtATime) {
  std::vector<Instrument> known;
  for (int i = 0; i < 20; ++i) {
    known.push_back(instrument("k" + std::to_string(i), "S" + std::to_string(i)));
  }
  // Sits at index 20, after S0 to S19, and is the entry that incoming records without a symbol
  // replace.
  known.push_back(instrument("k-none", std::nullopt));
  std::vector<Instrument> incoming;
  for (int i = 0; i < 60; ++i) {
    std::optional<std::string> symbol;
    // Multiples of 7 get no symbol. The others cycle through S0 to S29, so S0 to S19 meet known
    // entries and S20 to S29 are new. S21 is skipped at 21 but comes at 51, and S28 likewise at
    // 58.
    if (i % 7 != 0) {
      symbol = "S" + std::to_string(i % 30);
    }
    incoming.push_back(instrument("n" + std::to_string(i), symbol, "d" + std::to_string(i)));
  }

  BrokerState whole = new_state();
  apply_event(whole, event::Instruments{known});
  apply_event(whole, event::Instruments{incoming});
  BrokerState one_at_a_time = new_state();
  apply_event(one_at_a_time, event::Instruments{known});
  for (const Instrument& next : incoming) {
    apply_event(one_at_a_time, event::Instruments{{next}});
  }

  EXPECT_EQ(whole.instruments, one_at_a_time.instruments);
  ASSERT_EQ(whole.instruments.size(), 31u);  // S0..S29 and one without a symbol
  // Record 0 has no symbol, so S0 is replaced only by record 30, and it keeps its place at the
  // front.
  EXPECT_EQ(whole.instruments[0], instrument("n30", "S0", "d30"));
  // 56 is the last multiple of 7 below 60, so its record is the one left in the slot without a
  // symbol.
  EXPECT_EQ(whole.instruments[20], instrument("n56", std::nullopt, "d56"));
}

TEST(ApplyEventTest, ShortLocateUpdatesReplaceByIdOrAppend) {
  const auto locate = [](std::string id, ShortLocateStatus status) {
    ShortLocate out;
    out.id = std::move(id);
    out.symbol = "GME";
    out.status = status;
    return out;
  };
  BrokerState state = new_state();
  apply_event(state, event::ShortLocateUpdate{locate("L1", ShortLocateStatus::Pending)});
  apply_event(state, event::ShortLocateUpdate{locate("L2", ShortLocateStatus::Pending)});
  apply_event(state, event::ShortLocateUpdate{locate("L1", ShortLocateStatus::Quoted)});
  // L1 is now Quoted but still comes before L2: an update with a known id replaces the record
  // where it stands.
  EXPECT_EQ(state.short_locates,
            (std::vector<ShortLocate>{locate("L1", ShortLocateStatus::Quoted),
                                      locate("L2", ShortLocateStatus::Pending)}));
}

TEST(ApplyEventTest, PriceUpdateKeepsTheStoredTimeWhenTheUpdateHasNone) {
  BrokerState state = new_state();
  Quote first = quote("AAPL", 1, 2);
  first.time = 1700000000000;
  apply_event(state, event::PriceUpdate{first});
  // Carries a new first price only; the second price and the time must come from the stored quote.
  apply_event(state, event::PriceUpdate{quote("AAPL", 1.5, std::nullopt)});
  Quote expected = quote("AAPL", 1.5, 2);
  expected.time = 1700000000000;
  EXPECT_EQ(state.quotes.at("AAPL"), expected);
}

TEST(ApplyEventTest, PriceUpdateMergesSizesVolumeCloseAndTheDelayedFlagLikeThePrices) {
  BrokerState state = new_state();
  Quote first = quote("AAPL", 1, 2);
  first.bid_size = 300;
  first.volume = 1000;
  first.previous_close = 1.25;
  first.delayed = true;
  apply_event(state, event::PriceUpdate{first});
  Quote second = quote("AAPL", std::nullopt, std::nullopt);
  second.ask_size = 200;
  // A later volume replaces the stored one and is not added to it: the result is 1500, not 2500.
  second.volume = 1500;
  // An explicit false is a value, not a missing one, so it must overwrite the stored true.
  second.delayed = false;
  apply_event(state, event::PriceUpdate{second});
  Quote expected = quote("AAPL", 1, 2);
  expected.bid_size = 300;
  expected.ask_size = 200;
  expected.volume = 1500;
  // The second update has no previous close, so 1.25 is carried over, as is the bid size of 300.
  expected.previous_close = 1.25;
  expected.delayed = false;
  EXPECT_EQ(state.quotes.at("AAPL"), expected);
}

TEST(ApplyEventTest, WritesNoDiagnosticLinesWhenTheSwitchIsOff) {
  ::testing::internal::CaptureStderr();
  BrokerState state = new_state();
  for (BrokerEvent& event : then(
           settled_on_a(), {event::AccountSwitched{"B"}, event::Instruments{{instrument("1", "X")}},
                            event::PriceUpdate{quote("X", 1, 2)}})) {
    // The vector returned by then lives until the loop ends and is not read again, so its events
    // can be moved from.
    apply_event(state, std::move(event));
  }
  // Also ends the capture, so it has to run after the last event.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace quorvane
