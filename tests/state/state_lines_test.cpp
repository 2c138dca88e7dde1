/*
 * Pins the exact diagnostic lines that apply_event writes to standard error. Each check captures
 * the output of a few events and compares it whole, so a missing, extra or reordered line fails.
 * The account test carries one state through all its checks, so each check depends on the events
 * before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/broker_state.hpp"
#include "state_test_support.hpp"

// Runs with QUORVANE_DEBUG set for the whole process (see debug_switch_main.cpp).

namespace quorvane {
namespace {

using namespace testing_support;

// The diagnostic text that applying the events writes to standard error.
std::string lines_of(BrokerState& state, std::vector<BrokerEvent> events) {
  ::testing::internal::CaptureStderr();
  for (BrokerEvent& event : events) {
    apply_event(state, std::move(event));
  }
  return ::testing::internal::GetCapturedStderr();
}

TEST(StateLinesTest, AccountEventsDescribeWhatChanged) {
  BrokerState state = new_state();
  // Lists that are held back write nothing when they arrive. They are first mentioned when their
  // account becomes current.
  EXPECT_EQ(lines_of(state, {event::Orders{"A", {order("o1")}},
                             event::Positions{"A", {position("X"), position("Y")}},
                             event::Orders{"B", {order("o2")}}}),
            "");

  // Positions are reported before orders, and only for A. No metrics have arrived yet, hence
  // metrics_cached=false.
  EXPECT_EQ(lines_of(state, {event::Accounts{{account("A"), account("B")}, account("A")}}),
            "[state] ACCOUNTS: old_current=None new_current=Some(\"A\") available=2\n"
            "[state] Account changed \xE2\x80\x94 metrics_cached=false\n"
            "[state] Applying 2 buffered positions for account A\n"
            "[state] Applying 1 buffered orders for account A\n");

  AccountMetrics metrics;
  metrics.equity = 1234.5;
  metrics.openPl = -0.1;
  metrics.dayClosedPl = 1.0;
  // Metrics for an account that is not current give the header line alone, while matching ones add
  // their values. The field dayClosedPl is printed under the label dayRpl, and the unset bp shows
  // as None.
  EXPECT_EQ(
      lines_of(state, {event::AccountMetrics{metrics, "B"}, event::AccountMetrics{metrics, "A"}}),
      "[state] ACCOUNT_METRICS accountId=B current=Some(\"A\") matches=false\n"
      "[state] ACCOUNT_METRICS accountId=A current=Some(\"A\") matches=true\n"
      "[state] Metrics values: equity=Some(1234.5) bp=None openPl=Some(-0.1) "
      "dayRpl=Some(1.0)\n");

  // The unknown Z leaves A current, so the next line still reports A as old. B's metrics were
  // cached by the previous check. No line about buffered orders follows for B, since its held-back
  // o2 was discarded when A became current.
  EXPECT_EQ(lines_of(state, {event::AccountSwitched{"Z"}, event::AccountSwitched{"B"},
                             event::AccountSwitched{"B"}}),
            "[state] ACCOUNT_SWITCHED: old=Some(\"A\") new=Z\n"
            "[state] ACCOUNT_SWITCHED: account Z not found in accounts list\n"
            "[state] ACCOUNT_SWITCHED: old=Some(\"A\") new=B\n"
            "[state] Switched to account B, same=false, metrics_cached=true\n"
            "[state] ACCOUNT_SWITCHED: old=Some(\"B\") new=B\n"
            "[state] Switched to account B, same=true, metrics_cached=true\n");

  // Repeating the current account writes only the header. Going to no account counts as a change,
  // with metrics_cached=false even though B has cached metrics, because there is no id to look up.
  EXPECT_EQ(lines_of(state, {event::Accounts{{account("B")}, account("B")},
                             event::Accounts{{}, std::nullopt}}),
            "[state] ACCOUNTS: old_current=Some(\"B\") new_current=Some(\"B\") available=1\n"
            "[state] ACCOUNTS: old_current=Some(\"B\") new_current=None available=0\n"
            "[state] Account changed \xE2\x80\x94 metrics_cached=false\n");
}

TEST(StateLinesTest, MarketAndRoutingEventsShowTheirValues) {
  Instrument with_fields = instrument("1", "AAPL");
  // The quotes inside the value check that escaping also reaches strings nested in an optional
  // map.
  with_fields.additionalFields = std::map<std::string, std::string>{{"k", "v \"q\""}};
  ShortLocate locate;
  locate.id = "L1";
  locate.symbol = "GME";
  locate.status = ShortLocateStatus::Quoted;

  BrokerState state = new_state();
  // There is one line per instrument and none for Idle. Ids and symbols after a plain label are
  // unquoted, while those inside optionals, lists and maps are quoted.
  EXPECT_EQ(
      lines_of(state,
               {event::Instruments{{with_fields, instrument("2", std::nullopt)}},
                event::PriceUpdate{quote("AAPL", 1, std::nullopt, 1e16)},
                event::ShortLocateDestinations{{"LOC1", "LOC2"}}, event::ShortLocateUpdate{locate},
                event::DefaultRoutes{{{"A", {{"STOCK", "SMART"}}}}}, event::Idle{}}),
      "[state] INSTRUMENT sym=Some(\"AAPL\") additionalFields=Some({\"k\": \"v \\\"q\\\"\"})\n"
      "[state] INSTRUMENT sym=None additionalFields=None\n"
      "[state] PRICE_UPDATE symbol=AAPL bid=Some(1.0) ask=None last=Some(1e16)\n"
      "[state] SHORT_LOCATE_DESTINATIONS: [\"LOC1\", \"LOC2\"]\n"
      "[state] SHORT_LOCATE_UPDATE: id=L1 symbol=GME status=Quoted\n"
      "[state] DEFAULT_ROUTES: {\"A\": {\"STOCK\": \"SMART\"}}\n");
}

}  // namespace
}  // namespace quorvane
