// How the DXtrade requests turn failed exchanges and odd replies into
// results, against sandbox faults.
#include <gtest/gtest.h>

#include <functional>

#include "sandbox_session.hpp"

namespace quorvane {
namespace {

using nlohmann::json;
using testing::bare_broker;
using testing::SandboxProcess;
using testing::scenario_with;

// Builds scenario changes that put the same fault on twelve endpoints, so one sandbox can serve a
// whole table of operations. An operation that sends two requests meets the fault on both.
json every_endpoint(const json& fault) {
  json faults = json::object();
  for (const char* endpoint :
       {"order_precheck", "order_place", "order_cancel", "position_close", "suggest",
        "instrument_info", "instruments_subscribe", "marketdata_subscribe", "order_history",
        "short_locate_issue", "short_locate_accept", "short_locate_decline"}) {
    faults[endpoint] = fault;
  }
  return {{"http_faults", faults}};
}

// The error display of a result, or "ok".
template <typename T>
std::string outcome(const Result<T>& result) {
  // Turning results of different types into text lets one table hold them side by side. The value
  // of a good result is dropped.
  return result.ok() ? "ok" : result.error().display();
}

// Four outcomes for the same 503. Orders, positions, search and details report the URL and the
// reply body; history reports the URL without the body; short locates put the failed step in
// front; and subscribing reports success.
TEST(DxTradeRequestFailures, ErrorStatusesMapAsEachOperationSays) {
  auto sandbox = SandboxProcess::start(
      scenario_with(every_endpoint({{"status", 503}, {"body", R"({"error":"down"})"}})));
  ASSERT_TRUE(sandbox);
  auto broker = bare_broker(*sandbox);
  const std::string base = sandbox->base_url();
  // The same text the fault answers with, since the first group of messages ends with the reply
  // body.
  const std::string body = R"({"error":"down"})";
  struct Case {
    const char* operation;
    std::function<std::string(DxTradeBroker&)> call;
    std::string expected;
  };
  // The pre-check fails with 503 as well, yet the error expected from place_order names
  // /api/orders/single: the pre-check did not stop the order. URLs appear in messages as they were
  // sent, so the account "A 1" reads A%201.
  const Case cases[] = {
      {"place_order",
       [](DxTradeBroker& b) {
         return outcome(b.place_order("AAPL", "BUY", "MARKET", 1, std::nullopt, "DAY", std::nullopt,
                                      std::nullopt));
       },
       "HTTP error: HTTP 503 from " + base + "/api/orders/single: " + body},
      {"cancel_order", [](DxTradeBroker& b) { return outcome(b.cancel_order("A 1", "7")); },
       "HTTP error: HTTP 503 from " + base +
           "/api/orders/cancel?accountId=A%201&orderChainId=7: " + body},
      {"close_position", [](DxTradeBroker& b) { return outcome(b.close_position("P", "S")); },
       "HTTP error: HTTP 503 from " + base + "/api/positions/close: " + body},
      {"search_symbols", [](DxTradeBroker& b) { return outcome(b.search_symbols("AA")); },
       "HTTP error: HTTP 503 from " + base + "/api/suggest?text=AA: " + body},
      {"instrument_details", [](DxTradeBroker& b) { return outcome(b.instrument_details("X")); },
       "HTTP error: HTTP 503 from " + base +
           "/api/instruments/info?symbol=X&timezoneOffset=-300&withExDividends=true: " + body},
      {"subscribe_instruments",
       [](DxTradeBroker& b) { return outcome(b.subscribe_instruments({"AAPL"})); }, "ok"},
      {"request_order_history",
       [](DxTradeBroker& b) { return outcome(b.request_order_history(0, 86400000)); },
       "HTTP error: HTTP status 503 from " + base +
           "/api/orders/historyToOrders?from=0&to=86400000"},
      {"request_short_locate",
       [](DxTradeBroker& b) { return outcome(b.request_short_locate("ABC", 100)); },
       "HTTP error: Short locate issue failed: HTTP status 503 from " + base +
           "/api/shortlocate/issue?accountId=DXP-1001&symbol=ABC&quantity=100"},
      {"accept_short_locate", [](DxTradeBroker& b) { return outcome(b.accept_short_locate("9")); },
       "HTTP error: Short locate accept failed: HTTP status 503 from " + base +
           "/api/shortlocate/accept?accountId=DXP-1001&shortLocateOrderId=9"},
      {"decline_short_locate",
       [](DxTradeBroker& b) { return outcome(b.decline_short_locate("9")); },
       "HTTP error: Short locate decline failed: HTTP status 503 from " + base +
           "/api/shortlocate/decline?accountId=DXP-1001&locateId=9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.call(*broker), c.expected) << c.operation;
  }
  // The failing instruments subscription did not keep the quotes one back.
  std::size_t subscriptions = 0;
  // The log covers all calls of the loop. Of these, subscribe_instruments is the one that sends to
  // /api/marketdata, so a count of 1 proves its second request went out after the first had
  // failed.
  for (const auto& logged : sandbox->request_log()) {
    subscriptions += logged["path"] == "/api/marketdata" ? 1 : 0;
  }
  EXPECT_EQ(subscriptions, 1u);
}

// A reset connection gives no status, so the error has to be told from a refused request by its
// text: same Http kind, some description, but no "HTTP status".
TEST(DxTradeRequestFailures, UnansweredRequestsCarryTheClientsDescription) {
  auto sandbox = SandboxProcess::start(scenario_with(every_endpoint({{"action", "reset"}})));
  ASSERT_TRUE(sandbox);
  auto broker = bare_broker(*sandbox);
  // Filled by a lambda that runs on the spot, so the vector can be const. The position matters:
  // index 1 is the short locate, which is checked for its prefix below.
  const std::vector<std::pair<const char*, Result<void>>> results = [&] {
    std::vector<std::pair<const char*, Result<void>>> all;
    all.emplace_back("request_order_history", broker->request_order_history(0, 1));
    all.emplace_back("request_short_locate", broker->request_short_locate("ABC", 1));
    return all;
  }();
  for (const auto& [operation, result] : results) {
    ASSERT_FALSE(result.ok()) << operation;
    EXPECT_EQ(result.error().kind(), BrokerError::Kind::Http) << operation;
    EXPECT_FALSE(result.error().message().empty()) << operation;
    // This phrase belongs to errors built from a real reply; finding it here would mean a status
    // was made up for a request that got none.
    EXPECT_EQ(result.error().message().find("HTTP status"), std::string::npos) << operation;
  }
  EXPECT_TRUE(results[1].second.error().message().starts_with("Short locate issue failed: "));
  // Both requests of an order are reset. The pre-check's failure is passed over and the order's
  // own becomes the result.
  const auto order = broker->place_order("AAPL", "BUY", "MARKET", 1, std::nullopt, "DAY",
                                         std::nullopt, std::nullopt);
  ASSERT_FALSE(order.ok());
  EXPECT_EQ(order.error().kind(), BrokerError::Kind::Http);
  // Both subscription requests are reset, and the operation still counts as done, just as with
  // error statuses.
  EXPECT_TRUE(broker->subscribe_instruments({"AAPL"}).ok());
}

// The order endpoint answers the same way in both cases, so whatever differs in the log comes from
// the pre-check.
TEST(DxTradeRequestFailures, PreCheckOutcomeIsLoggedAndTheOrderGoesOutAnyway) {
  const std::string long_reply(600, 'x');
  struct Case {
    json fault;
    std::string precheck_line;  // {url} stands for the pre-check URL
  };
  // A failed pre-check is logged with its status and URL but not its body "no". A good one is
  // logged with its body, cut here from 600 characters to 500.
  const Case cases[] = {
      {{{"status", 500}, {"body", "no"}},
       "[order] pre-check failed (continuing): HTTP status 500 from {url}\n"},
      {{{"status", 200}, {"body", long_reply}},
       "[order] pre-check response: " + std::string(500, 'x') + "\n"},
  };
  for (const auto& c : cases) {
    // Each case has its own sandbox, so the log holds just this case's two requests. The URL is
    // not known until the sandbox runs, which is why the table uses a placeholder.
    auto sandbox = SandboxProcess::start(scenario_with(
        {{"http_faults",
          {{"order_precheck", c.fault}, {"order_place", {{"status", 200}, {"body", "placed"}}}}}}));
    ASSERT_TRUE(sandbox);
    auto broker = bare_broker(*sandbox);
    ::testing::internal::CaptureStderr();
    const auto placed =
        broker->place_order("AAPL", "BUY", "MARKET", 1, std::nullopt, "DAY", std::nullopt, "7");
    const std::string lines = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(placed.ok()) << placed.error().display();
    // The reply body is handed back unparsed; "placed" is not JSON and still counts as a success.
    EXPECT_EQ(*placed, "placed");
    const auto logged = sandbox->request_log();
    // Index 0 is the pre-check and index 1 the order. The size must be right before the second
    // entry is read.
    ASSERT_EQ(logged.size(), 2u);
    const std::string body = logged[1]["body"];
    const std::string precheck_url = sandbox->base_url() + "/api/prospectiveMetrics/orders/single";
    std::string precheck_line = c.precheck_line;
    // 5 is the length of "{url}". The case with a good pre-check has no placeholder and keeps its
    // line as it is.
    if (const auto at = precheck_line.find("{url}"); at != std::string::npos) {
      precheck_line.replace(at, 5, precheck_url);
    }
    // Fixes the sequence too: payload, pre-check request, pre-check outcome, order request. The
    // logged payload must equal the body the sandbox received for the order.
    EXPECT_EQ(lines, "[order] payload: " + body + "\n[order] POST " + precheck_url +
                         " (pre-check)\n" + precheck_line + "[order] POST " + sandbox->base_url() +
                         "/api/orders/single (order)\n");
  }
}

// The status is 200 in these cases, so the failure lies in reading the body and is reported as an
// IO error, not an HTTP one.
TEST(DxTradeRequestFailures, RepliesOfTheWrongShapeAreJsonReadFailures) {
  struct Case {
    const char* endpoint;
    std::string body;
    std::function<std::string(DxTradeBroker&)> call;
    std::string expected_start;
  };
  // The search text is of no account here, since the fault decides the reply.
  const auto search = [](DxTradeBroker& b) { return outcome(b.search_symbols("A")); };
  const auto details = [](DxTradeBroker& b) { return outcome(b.instrument_details("A")); };
  // In turn: a number in place of the list, a repeated member, text that is not JSON, a number as
  // a name, a fraction as a precision, and no body. Where the expected text stops after "JSON: ",
  // the parser's own wording is left open.
  const Case cases[] = {
      {"suggest", R"({"suggests":5})", search, "IO error: Failed to read JSON: invalid type"},
      {"suggest", R"({"suggests":[],"suggests":[]})", search,
       "IO error: Failed to read JSON: duplicate field `suggests`"},
      {"suggest", "<html>", search, "IO error: Failed to read JSON: "},
      {"suggest", R"({"suggests":[{"name":7}]})", search,
       "IO error: Failed to read JSON: invalid type"},
      {"instrument_info", R"({"precision":2.5})", details,
       "IO error: Failed to read JSON: invalid type"},
      {"instrument_info", "", details, "IO error: Failed to read JSON: "},
  };
  for (const auto& c : cases) {
    auto sandbox = SandboxProcess::start(
        scenario_with({{"http_faults", {{c.endpoint, {{"status", 200}, {"body", c.body}}}}}}));
    ASSERT_TRUE(sandbox);
    // The temporary broker lives until the end of this statement, and the call returns a string of
    // its own, so nothing refers to the broker afterwards.
    const std::string result = c.call(*bare_broker(*sandbox));
    EXPECT_TRUE(result.starts_with(c.expected_start)) << c.body << " gave " << result;
  }
}

// The id is read leniently and becomes text whatever its JSON type, unlike the name, where a
// number is an error.
TEST(DxTradeRequestFailures, SuggestionsMapToMatchesInReplyOrder) {
  struct Case {
    std::string body;
    std::vector<SymbolMatch> expected;
  };
  const auto none = std::nullopt;
  // 12345 becomes "12345", true becomes "true" and an array becomes its compact JSON. A null id
  // gives an empty string while a missing one gives no value, so the two stay distinct. Unknown
  // members are ignored, and a reply without "suggests" means no matches.
  const Case cases[] = {
      {R"({"suggests":[]})", {}},
      {R"({"other":1})", {}},
      {R"({"suggests":[{"id":12345,"name":"ABC"},{"id":null},{"name":"X","type":"STOCK"},)"
       R"({"id":true,"description":"d"},{"id":"S1","extra":[1]},{"id":[1,{"a":2}]}]})",
       {{"12345", "ABC", none, none},
        {"", none, none, none},
        {none, "X", none, "STOCK"},
        {"true", none, "d", none},
        {"S1", none, none, none},
        {R"([1,{"a":2}])", none, none, none}}},
  };
  for (const auto& c : cases) {
    auto sandbox = SandboxProcess::start(
        scenario_with({{"http_faults", {{"suggest", {{"status", 200}, {"body", c.body}}}}}}));
    ASSERT_TRUE(sandbox);
    const auto matches = bare_broker(*sandbox)->search_symbols("A");
    ASSERT_TRUE(matches.ok()) << matches.error().display();
    // Vectors are compared element by element, so the matches must also come in the order of the
    // reply.
    EXPECT_EQ(*matches, c.expected) << c.body;
  }
}

}  // namespace
}  // namespace quorvane
