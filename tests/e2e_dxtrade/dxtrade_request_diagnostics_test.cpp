// The "[instruments]", "[quotes]", "[orders]" and "[sls]" diagnostic lines of
// the DXtrade requests, with the switch on. The switch is read once per
// process, so these tests run in their own executable whose main sets
// QUORVANE_DEBUG before anything asks for it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "sandbox_session.hpp"

namespace quorvane {
namespace {

using nlohmann::json;
using testing::bare_broker;
using testing::SandboxProcess;
using testing::scenario_with;

// Runs one operation at a time with stderr captured and compares the whole text, so an extra,
// missing or reordered line fails as surely as a wrong one.
TEST(DxTradeRequestDiagnostics, EachRequestWritesItsLinesWithRepliesCutAt500) {
  // 200 characters over the limit, so the expected text holds just the first 500.
  const std::string long_reply(700, 'q');
  const std::string cut(500, 'q');
  // The fault for order_history applies once. The first history call gets its 200 and the second
  // meets the sandbox's own answer, a 401, so the two history cases must stay in this order.
  auto sandbox = SandboxProcess::start(
      scenario_with({{"http_faults",
                      {{"instruments_subscribe", {{"status", 500}, {"body", "down"}}},
                       {"marketdata_subscribe", {{"status", 200}, {"body", long_reply}}},
                       {"order_history", {{"status", 200}, {"body", "ignored"}, {"times", 1}}},
                       {"short_locate_issue", {{"status", 200}, {"body", long_reply}}},
                       {"short_locate_accept", {{"status", 404}, {"body", "unknown"}}},
                       {"short_locate_decline", {{"status", 200}}}}}}));
  ASSERT_TRUE(sandbox);
  auto broker = bare_broker(*sandbox);
  const std::string base = sandbox->base_url();
  struct Case {
    const char* operation;
    // Checks the operation's result itself, since what counts as success differs from case to
    // case.
    std::function<void(DxTradeBroker&)> call;
    std::string lines;
  };
  // The first case shows that a failed instruments request is logged and passed over: the quotes
  // request still goes out and the operation succeeds. A refused history or accept request is
  // logged and also returned as an error. The decline reply has no body configured, and no
  // response line is expected for it.
  const Case cases[] = {
      {"subscribe_instruments",
       [](DxTradeBroker& b) { EXPECT_TRUE(b.subscribe_instruments({"AAPL"}).ok()); },
       "[instruments] PUT " + base +
           "/api/instruments/subscribeInstrumentSymbols body={\"instruments\":[\"AAPL\"]}\n"
           "[instruments] subscribe failed: HTTP status 500 from " +
           base + "/api/instruments/subscribeInstrumentSymbols\n[quotes] PUT " + base +
           "/api/marketdata body={\"symbolsToAdd\":[\"AAPL\"],\"symbolsToRemove\":[]}\n"
           "[quotes] marketdata subscribe response: " +
           cut + "\n"},
      {"request_order_history (accepted)",
       [](DxTradeBroker& b) { EXPECT_TRUE(b.request_order_history(0, 86400000).ok()); },
       "[orders] POST " + base +
           "/api/orders/historyToOrders?from=0&to=86400000\n"
           "[orders] historyToOrders request accepted\n"},
      {"request_order_history (refused)",
       [](DxTradeBroker& b) { EXPECT_FALSE(b.request_order_history(0, 86400000).ok()); },
       "[orders] POST " + base + "/api/orders/historyToOrders?from=0&to=86400000\n" +
           "[orders] historyToOrders failed: HTTP status 401 from " + base +
           "/api/orders/historyToOrders?from=0&to=86400000\n"},
      {"request_short_locate",
       [](DxTradeBroker& b) { EXPECT_TRUE(b.request_short_locate("ABC", 100).ok()); },
       "[sls] POST " + base +
           "/api/shortlocate/issue?accountId=DXP-1001&symbol=ABC&quantity=100\n"
           "[sls] issue response: " +
           cut + "\n"},
      {"accept_short_locate",
       [](DxTradeBroker& b) { EXPECT_FALSE(b.accept_short_locate("7").ok()); },
       "[sls] POST " + base + "/api/shortlocate/accept?accountId=DXP-1001&shortLocateOrderId=7" +
           " (accept)\n[sls] accept failed: HTTP status 404 from " + base +
           "/api/shortlocate/accept?accountId=DXP-1001&shortLocateOrderId=7\n"},
      {"decline_short_locate",
       [](DxTradeBroker& b) { EXPECT_TRUE(b.decline_short_locate("7").ok()); },
       "[sls] POST " + base + "/api/shortlocate/decline?accountId=DXP-1001&locateId=7 (decline)\n"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    // Must stand between the start and the end of the capture, with no other output in between, or
    // that output would be compared too.
    c.call(*broker);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.lines) << c.operation;
  }
}

}  // namespace
}  // namespace quorvane

int main(int argc, char** argv) {
  // The last argument replaces a value already in the environment, so the switch is on however the
  // executable is started.
  setenv("QUORVANE_DEBUG", "1", 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
