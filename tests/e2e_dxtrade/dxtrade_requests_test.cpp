// The DXtrade trading, market-data, history and short-locate requests as
// the sandbox receives them, and what the operations make of its answers.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "sandbox_session.hpp"

namespace quorvane {
namespace {

using nlohmann::json;
using testing::open_sandbox_session;

// The query is kept percent-encoded and without its question mark, as the sandbox logs it, so the
// tests see the exact encoding and not just the decoded values.
struct ExpectedRequest {
  std::string method;
  std::string path;
  std::string query;
  // The body with every request id written as {id}.
  std::string body;
};

// The body with each "gwt-uid-NNNN-suffix" replaced by {id}, after checking
// its form.
std::string with_request_ids_masked(const std::string& body, const std::string& suffix_pattern) {
  // The suffix goes in as regular expression source, which lets a caller pass a pattern such as
  // the one for UUIDs. The number runs from 1000 to 9999. An id of another form is not replaced,
  // so it stays in the body and the later comparison fails.
  const std::regex request_id("gwt-uid-[1-9][0-9]{3}-" + suffix_pattern);
  return std::regex_replace(body, request_id, "{id}");
}

// The XHR header set in the order the broker would send it now, as the
// sandbox logs headers.
json xhr_header_log(DxTradeBroker& broker) {
  json headers = json::array();
  for (const auto& [name, value] : xhr_headers(broker)) {
    // headers is an array, so this appends a two-element array of name and value, the form in
    // which the log holds a header.
    headers.push_back({name, value});
  }
  return headers;
}

// The logged headers that belong to the XHR set, in arrival order.
json xhr_part(const json& logged, const json& expected) {
  // Selects by name but keeps the logged value, so comparing the outcome with the expected list
  // checks values and relative order. Other headers, such as those an HTTP library adds by itself,
  // drop out.
  json part = json::array();
  for (const auto& header : logged.at("headers")) {
    for (const auto& known : expected) {
      if (header[0] == known[0]) {
        part.push_back(header);
        // A logged header is taken once, even if its name occurs more than once in the expected
        // list.
        break;
      }
    }
  }
  return part;
}

// Calls each operation on one session and compares what the sandbox logged with a table. Most
// results are of no interest here and are discarded, since many of the arguments are odd on
// purpose.
TEST(DxTradeRequests, EachOperationSendsItsRequestAsTheWebClientDoes) {
  auto session = open_sandbox_session();
  ASSERT_TRUE(session);
  DxTradeBroker& broker = *session->broker;
  const std::string tracking = broker.tracking_id();
  // The form of a version 4 UUID: the third group starts with 4 and the fourth with 8, 9, a or b.
  // Closing a position uses such a suffix, while orders use the session's tracking id.
  const std::string uuid = "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}";
  // Selling 10 is written as quantity -10, and the instrument id given as "+3001" becomes the
  // number 3001. Bodies are compared as text, so the order of the members counts.
  const std::string order_body =
      R"({"accountId":"DXP-1001","directExchange":false,"legs":[{"instrumentId":3001,)"
      R"("positionEffect":"OPENING","ratioQuantity":1,"symbol":"AAPL"}],"limitPrice":189.5,)"
      R"("orderSide":"SELL","orderType":"LIMIT","quantity":-10,"requestId":"{id}",)"
      R"("route":"SMART","timeInForce":"DAY"})";
  struct Case {
    const char* operation;
    std::function<void(DxTradeBroker&)> call;
    // Empty for operations whose body has no request id; that body is then compared as it stands.
    std::string request_id_suffix;
    std::vector<ExpectedRequest> requests;
  };
  // Characters with a meaning in a query are encoded, so "501001&to=x" stays one value,
  // 501001%26to%3Dx, and cannot add a parameter. The letter ü goes out as its two UTF-8 bytes,
  // %C3%BC, and "~a_b.c-d" needs no encoding. Negative numbers pass through unchanged.
  const Case cases[] = {
      {"place_order",
       [](DxTradeBroker& b) {
         // One call gives two requests with the same body: the pre-check, then the order.
         static_cast<void>(b.place_order("AAPL", "SELL", "LIMIT", 10, 189.5, "DAY", std::nullopt,
                                         std::string("+3001")));
       },
       tracking,
       {{"POST", "/api/prospectiveMetrics/orders/single", "", order_body},
        {"POST", "/api/orders/single", "", order_body}}},
      {"cancel_order",
       [](DxTradeBroker& b) { static_cast<void>(b.cancel_order("DXP 1001", "501001&to=x")); },
       "",
       {{"DELETE", "/api/orders/cancel", "accountId=DXP%201001&orderChainId=501001%26to%3Dx", ""}}},
      {"close_position",
       [](DxTradeBroker& b) { static_cast<void>(b.close_position("AAPL-L1", "AAPL")); },
       uuid,
       {{"POST", "/api/positions/close", "",
         R"({"positionKey":{"accountId":"DXP-1001","positionCode":"AAPL-L1","symbol":"AAPL"},)"
         R"("requestId":"{id}"})"}}},
      {"search_symbols",
       [](DxTradeBroker& b) { static_cast<void>(b.search_symbols("a/b?c=d#")); },
       "",
       {{"GET", "/api/suggest", "text=a%2Fb%3Fc%3Dd%23", ""}}},
      {"instrument_details",
       [](DxTradeBroker& b) { static_cast<void>(b.instrument_details("BRK.B ü")); },
       "",
       {{"GET", "/api/instruments/info",
         "symbol=BRK.B%20%C3%BC&timezoneOffset=-300&withExDividends=true", ""}}},
      {"subscribe_instruments",
       [](DxTradeBroker& b) {
         // The instruments request comes before the quotes request. The next case shows that an
         // empty list still sends both.
         static_cast<void>(b.subscribe_instruments({"AAPL", "MSFT"}));
       },
       "",
       {{"PUT", "/api/instruments/subscribeInstrumentSymbols", "",
         R"({"instruments":["AAPL","MSFT"]})"},
        {"PUT", "/api/marketdata", "",
         R"({"symbolsToAdd":["AAPL","MSFT"],"symbolsToRemove":[]})"}}},
      {"subscribe_instruments (none)",
       [](DxTradeBroker& b) { static_cast<void>(b.subscribe_instruments({})); },
       "",
       {{"PUT", "/api/instruments/subscribeInstrumentSymbols", "", R"({"instruments":[]})"},
        {"PUT", "/api/marketdata", "", R"({"symbolsToAdd":[],"symbolsToRemove":[]})"}}},
      {"request_order_history",
       [](DxTradeBroker& b) { static_cast<void>(b.request_order_history(-5, 86400000)); },
       "",
       {{"POST", "/api/orders/historyToOrders", "from=-5&to=86400000", ""}}},
      {"request_short_locate",
       [](DxTradeBroker& b) { static_cast<void>(b.request_short_locate("BRK B&x", -5)); },
       "",
       {{"POST", "/api/shortlocate/issue", "accountId=DXP-1001&symbol=BRK%20B%26x&quantity=-5",
         ""}}},
      {"accept_short_locate",
       [](DxTradeBroker& b) { static_cast<void>(b.accept_short_locate("9/9")); },
       "",
       {{"POST", "/api/shortlocate/accept", "accountId=DXP-1001&shortLocateOrderId=9%2F9", ""}}},
      {"decline_short_locate",
       [](DxTradeBroker& b) { static_cast<void>(b.decline_short_locate("~a_b.c-d")); },
       "",
       {{"POST", "/api/shortlocate/decline", "accountId=DXP-1001&locateId=~a_b.c-d", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    // Taken before the call, so the expectation reflects what the broker holds at the moment it
    // sends.
    const json headers = xhr_header_log(broker);
    c.call(broker);
    // Returns what was logged since the previous read, so each case sees its own requests. This
    // read has to happen in each round.
    const auto logged = session->new_requests();
    // Fatal, because the loop below uses the same index for both lists.
    ASSERT_EQ(logged.size(), c.requests.size());
    for (std::size_t i = 0; i < logged.size(); ++i) {
      const ExpectedRequest& expected = c.requests[i];
      EXPECT_EQ(logged[i]["method"], expected.method);
      EXPECT_EQ(logged[i]["path"], expected.path);
      EXPECT_EQ(logged[i]["query"], expected.query);
      const std::string body = logged[i]["body"];
      EXPECT_EQ(
          c.request_id_suffix.empty() ? body : with_request_ids_masked(body, c.request_id_suffix),
          expected.body);
      // Equality means the complete set arrived, with the right values and in the right order.
      EXPECT_EQ(xhr_part(logged[i], headers), headers);
    }
  }
}

// Each case gives one order's arguments, the quantity as it must be spelled and the members that
// follow from the rules. The same document must reach both the pre-check and the order endpoint.
TEST(DxTradeRequests, OrderDocumentFollowsTheQuantityPriceAndInstrumentRules) {
  auto session = open_sandbox_session();
  ASSERT_TRUE(session);
  struct Case {
    const char* side;
    const char* type;
    double quantity;
    std::optional<double> limit_price;
    std::optional<std::string> position_effect;
    std::optional<std::string> instrument_id;
    // The quantity as written, then the members that depend on the case
    // (null: left out).
    const char* quantity_text;
    const char* expected;
  };
  const auto none = std::nullopt;
  // The sign comes from the side: SELL 10 gives -10, BUY -10 gives 10, and the lower-case "sell"
  // is not negated. Selling 0 gives -0.0, and 1e300 stops at the largest signed 64-bit integer. A
  // limit price is kept for LIMIT and STOP_LIMIT. An instrument id must be an integer throughout:
  // "+7" is 7, but "12a", "+" and an empty text leave it out.
  const Case cases[] = {
      {"SELL", "MARKET", 10, 5.0, none, "12345", "-10",
       R"({"limitPrice":null,"instrumentId":12345,"positionEffect":"OPENING"})"},
      {"BUY", "LIMIT", -10, none, "CLOSING", "-3", "10",
       R"({"limitPrice":null,"instrumentId":-3,"positionEffect":"CLOSING"})"},
      {"SELL", "STOP_LIMIT", 2.5, 101.25, none, "12a", "-2.5",
       R"({"limitPrice":101.25,"instrumentId":null,"positionEffect":"OPENING"})"},
      {"sell", "STOP", 0.5, 7.0, none, "+", "0.5",
       R"({"limitPrice":null,"instrumentId":null,"positionEffect":"OPENING"})"},
      {"SELL", "LIMIT", 0, 1.0, none, "", "-0.0",
       R"({"limitPrice":1.0,"instrumentId":null,"positionEffect":"OPENING"})"},
      {"BUY", "LIMIT", 100, 2.0, none, "+7", "100",
       R"({"limitPrice":2.0,"instrumentId":7,"positionEffect":"OPENING"})"},
      {"BUY", "MARKET", 1e300, none, none, none, "9223372036854775807",
       R"({"limitPrice":null,"instrumentId":null,"positionEffect":"OPENING"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.side) + " " + c.type + " " + c.quantity_text);
    static_cast<void>(session->broker->place_order("AAPL", c.side, c.type, c.quantity,
                                                   c.limit_price, "GTC", c.position_effect,
                                                   c.instrument_id));
    const auto logged = session->new_requests();
    ASSERT_EQ(logged.size(), 2u);
    const std::string text = logged[1]["body"];
    EXPECT_EQ(logged[0]["body"], text);
    // Searched in the raw text because parsing would hide the difference between 10 and 10.0 or
    // the sign of zero. The comma closes the number, so "10" cannot match inside "100".
    EXPECT_NE(text.find(std::string(R"("quantity":)") + c.quantity_text + ","), std::string::npos)
        << text;
    const json document = json::parse(text);
    const json& leg = document["legs"][0];
    const json expected = json::parse(c.expected);
    // value() gives null for an absent member, which then equals the null in the table.
    EXPECT_EQ(document.value("limitPrice", json()), expected["limitPrice"]);
    EXPECT_EQ(leg.value("instrumentId", json()), expected["instrumentId"]);
    EXPECT_EQ(leg["positionEffect"], expected["positionEffect"]);
    // Holds for the STOP and STOP_LIMIT cases too: the 7.0 given with STOP appears neither as a
    // limit price nor as a stop price.
    EXPECT_FALSE(document.contains("stopPrice"));
  }
}

// The byte 0xff cannot occur in UTF-8, so the JSON writer cannot produce a document from these
// texts. The two operations react differently, and both reactions are fixed here.
TEST(DxTradeRequests, TextsThatAreNotUtf8StillSendTheOrderButNeverTheClose) {
  auto session = open_sandbox_session();
  ASSERT_TRUE(session);
  // The order still goes out, with the writer's complaint as its body.
  static_cast<void>(session->broker->place_order("A\xff", "BUY", "MARKET", 1, std::nullopt, "DAY",
                                                 std::nullopt, std::nullopt));
  // Reading the log here also clears the way for the last check, which expects nothing new after
  // the refused close.
  auto logged = session->new_requests();
  ASSERT_EQ(logged.size(), 2u);
  for (const auto& request : logged) {
    EXPECT_TRUE(std::string(request["body"]).starts_with("<serialize error: ")) << request["body"];
  }
  // A close request is refused before anything is sent.
  const auto closed = session->broker->close_position("P\xff", "AAPL");
  ASSERT_FALSE(closed.ok());
  // The Json kind shows that the error arose while writing the body, not from an exchange with the
  // platform.
  EXPECT_EQ(closed.error().kind(), BrokerError::Kind::Json);
  EXPECT_TRUE(session->new_requests().empty());
}

TEST(DxTradeRequests, NoAccountOrRouteLeavesTheirMembersOut) {
  auto session = open_sandbox_session();
  ASSERT_TRUE(session);
  // DXP-1002 has no STOCK route in the default scenario; the client sets one
  // at connect, but a session made before knows none.
  DxTradeSession bare{session->broker->base_url(),
                      session->broker->csrf_token(),
                      session->broker->tracking_id(),
                      std::nullopt,
                      HttpClient::create("test").value(),
                      {},
                      std::nullopt};
  // The broker takes over the session by move. It has the same base URL as the opened session, so
  // its requests appear in the same sandbox log and can be read through new_requests.
  DxTradeBroker broker(std::move(bare));
  static_cast<void>(broker.place_order("AAPL", "BUY", "MARKET", 1, std::nullopt, "DAY",
                                       std::nullopt, std::nullopt));
  static_cast<void>(broker.close_position("AAPL-L1", "AAPL"));
  static_cast<void>(broker.request_short_locate("ABC", 100));
  const auto logged = session->new_requests();
  // Two from the order, one from the close and one from the locate, which gives the indexes 1, 2
  // and 3 used below.
  ASSERT_EQ(logged.size(), 4u);
  const json order = json::parse(std::string(logged[1]["body"]));
  // A missing account is handled in three ways: the order writes an empty accountId, the close
  // leaves the member out, and the locate request sends the parameter without a value.
  EXPECT_EQ(order["accountId"], "");
  EXPECT_FALSE(order.contains("route"));
  const json close = json::parse(std::string(logged[2]["body"]));
  // Comparing the complete text of the object proves that accountId is absent, not merely empty or
  // null.
  EXPECT_EQ(close["positionKey"].dump(), R"({"positionCode":"AAPL-L1","symbol":"AAPL"})");
  EXPECT_EQ(logged[3]["query"], "accountId=&symbol=ABC&quantity=100");
}

// Places the same order eight times in one session, so the request id is what can differ between
// the bodies.
TEST(DxTradeRequests, TwoOrdersCarryFreshNumbersWithTheSessionsTrackingId) {
  auto session = open_sandbox_session();
  ASSERT_TRUE(session);
  std::set<std::string> numbers;
  for (int i = 0; i < 8; ++i) {
    static_cast<void>(session->broker->place_order("AAPL", "BUY", "MARKET", 1, std::nullopt, "DAY",
                                                   std::nullopt, std::nullopt));
    const auto logged = session->new_requests();
    ASSERT_EQ(logged.size(), 2u);
    // Taken from the second request of the pair, the order itself.
    const std::string id = json::parse(std::string(logged[1]["body"]))["requestId"];
    ASSERT_TRUE(id.ends_with("-" + session->broker->tracking_id())) << id;
    // "gwt-uid-" has 8 characters and the number 4, so the first 12 hold the part that changes,
    // for example "gwt-uid-4821". The set drops repeated numbers.
    numbers.insert(id.substr(0, 12));
  }
  // Eight draws from 9000 numbers: all equal only by a vanishing chance.
  EXPECT_GT(numbers.size(), 1u);
}

}  // namespace
}  // namespace quorvane
