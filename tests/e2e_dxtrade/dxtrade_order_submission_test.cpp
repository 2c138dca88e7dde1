// submit_order and preview_order of the DXtrade connector against the
// sandbox: the ids a receipt carries and the pre-check sent on its own.
#include <gtest/gtest.h>

#include "sandbox_session.hpp"

namespace quorvane {
namespace {

using nlohmann::json;
using testing::open_sandbox_session;

// Drives a broker session's order calls against the sandbox and compares what each call returns
// with the requests the sandbox logged. Every test opens its own session and works from one shared
// sell ticket, changing copies of it where another order type is needed. The session hands out
// only the requests logged since it was last asked, so a test reads the log after a step to
// separate that step's requests from the next one's. A submission accounts for two requests, with
// the placement second, and a preview for one.
OrderTicket limit_sell() {
  OrderTicket ticket;
  ticket.symbol = "AAPL";
  ticket.side = "SELL";
  ticket.order_type = "LIMIT";
  ticket.quantity = 10;
  ticket.limit_price = 189.5;
  ticket.time_in_force = "GTC";
  ticket.instrument_id = "3001";
  return ticket;
}

// Shared by all the tests and const, so a test that needs another type, price or exit copies it
// first.
const OrderTicket kTicket = limit_sell();

// An order body without its request id, which every request draws afresh.
json without_request_id(const json& logged) {
  // The log keeps the body as text. Parsing it makes the later comparison one of values, in which
  // neither member order nor spacing counts.
  json body = json::parse(logged.at("body").get<std::string>());
  body.erase("requestId");
  return body;
}

TEST(DxTradeOrderSubmission, SubmitReturnsTheSandboxsOrderIdAndTheRequestIdItSent) {
  auto session = open_sandbox_session();
  ASSERT_TRUE(session);
  auto receipt = session->broker->submit_order(kTicket);
  ASSERT_TRUE(receipt.ok()) << receipt.error().display();
  const auto logged = session->new_requests();
  // Stops the test here if the count is off, because the next lines index the second entry.
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[1]["path"], "/api/orders/single");
  const json sent = json::parse(logged[1]["body"].get<std::string>());
  const json reply = json::parse(receipt->reply);
  EXPECT_EQ(reply["requestId"], sent["requestId"]);
  // The receipt holds the order id as text while the reply holds a number. dump() of an integer
  // gives bare digits, but of a string it would add quotes, so the type is settled before the
  // comparison below.
  ASSERT_TRUE(reply["orderId"].is_number_integer());
  EXPECT_EQ(receipt->order_id, reply["orderId"].dump());
  EXPECT_EQ(receipt->request_id, sent["requestId"].get<std::string>());
  // The request id is drawn per request, yet its tail is fixed: a hyphen and the session's
  // tracking id.
  EXPECT_TRUE(receipt->request_id->ends_with("-" + session->broker->tracking_id()));
}

TEST(DxTradeOrderSubmission, PreviewSendsOnlyThePrecheckWithThePlacementsBody) {
  auto session = open_sandbox_session();
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->broker->submit_order(kTicket).ok());
  // Reading the log here takes the submission's two requests out of the way, so the next read
  // holds the preview's request alone.
  const auto placement = session->new_requests();
  ASSERT_EQ(placement.size(), 2u);

  auto preview = session->broker->preview_order(kTicket);
  ASSERT_TRUE(preview.ok()) << preview.error().display();
  const auto logged = session->new_requests();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0]["method"], "POST");
  EXPECT_EQ(logged[0]["path"], "/api/prospectiveMetrics/orders/single");
  // Apart from the request id, the pre-check must describe the very order that a placement of the
  // same ticket sends.
  EXPECT_EQ(without_request_id(logged[0]), without_request_id(placement[1]));
  // The platform's reply as it wrote it: 10 at 189.5 with a quarter of that
  // as margin, against the account's available funds.
  const double funds = 84210.55;
  // The reply is compared as text. The json type sorts its keys when dumped, so the order written
  // here does not matter, but each number must print the same digits: 10 * 189.5 = 1895.0, a
  // quarter of it is 473.75, and about 83736.8 of the funds remains.
  EXPECT_EQ(preview->reply, json({{"accountId", "DXP-1001"},
                                  {"orderValue", 1895.0},
                                  {"initialMarginChange", 473.75},
                                  {"availableFundsBefore", funds},
                                  {"availableFundsAfter", funds - 473.75},
                                  {"commission", 1.0}})
                                .dump());
  // The reply does name a commission of 1.0 and a margin change of 473.75, but the typed fields
  // stay empty; the figures are found only in the raw reply.
  EXPECT_EQ(preview->commission, std::nullopt);
  EXPECT_EQ(preview->init_margin_change, std::nullopt);
}

TEST(DxTradeOrderSubmission, RefusedPrecheckIsAnHttpErrorAndPlacesNothing) {
  const std::string body = R"({"errorCode":"INSUFFICIENT_FUNDS"})";
  auto session = open_sandbox_session(
      {{"http_faults", {{"order_precheck", {{"status", 422}, {"body", body}}}}}});
  ASSERT_TRUE(session);
  auto preview = session->broker->preview_order(kTicket);
  ASSERT_FALSE(preview.ok());
  EXPECT_EQ(preview.error().kind(), BrokerError::Kind::Http);
  // The message joins the status, the full address of the request and the reply's body unchanged,
  // so the platform's error code reaches the caller.
  EXPECT_EQ(preview.error().message(), "HTTP 422 from " + session->sandbox->base_url() +
                                           "/api/prospectiveMetrics/orders/single: " + body);
  const auto logged = session->new_requests();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0]["path"], "/api/prospectiveMetrics/orders/single");
}

// A stop order carries its trigger as "stopPrice", a number among the sorted
// keys; an order type without a trigger never does, whatever the ticket holds.
TEST(DxTradeOrderSubmission, StopOrdersCarryTheirStopPriceMemberByMember) {
  auto session = open_sandbox_session();
  ASSERT_TRUE(session);
  struct Case {
    const char* type;
    std::optional<double> limit_price;
    std::optional<double> stop_price;
    const char* expected;  // the body without its request id
  };
  // The rows share the ticket's SELL of 10, which goes out as quantity -10, and its instrument id
  // "3001", which goes out as the bare number 3001. The LIMIT row sets a stop price of 180.0 on
  // purpose, and its expected body has none.
  const Case cases[] = {
      {"STOP", std::nullopt, 180.5,
       R"({"accountId":"DXP-1001","directExchange":false,"legs":[{"instrumentId":3001,)"
       R"("positionEffect":"OPENING","ratioQuantity":1,"symbol":"AAPL"}],"orderSide":"SELL",)"
       R"("orderType":"STOP","quantity":-10,"route":"SMART","stopPrice":180.5,"timeInForce":"GTC"})"},
      {"STOP_LIMIT", 179.75, 180.0,
       R"({"accountId":"DXP-1001","directExchange":false,"legs":[{"instrumentId":3001,)"
       R"("positionEffect":"OPENING","ratioQuantity":1,"symbol":"AAPL"}],"limitPrice":179.75,)"
       R"("orderSide":"SELL","orderType":"STOP_LIMIT","quantity":-10,"route":"SMART",)"
       R"("stopPrice":180.0,"timeInForce":"GTC"})"},
      {"LIMIT", 189.5, 180.0,
       R"({"accountId":"DXP-1001","directExchange":false,"legs":[{"instrumentId":3001,)"
       R"("positionEffect":"OPENING","ratioQuantity":1,"symbol":"AAPL"}],"limitPrice":189.5,)"
       R"("orderSide":"SELL","orderType":"LIMIT","quantity":-10,"route":"SMART",)"
       R"("timeInForce":"GTC"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // A fresh copy for each case keeps one row's prices from leaking into the next.
    OrderTicket ticket = kTicket;
    ticket.order_type = c.type;
    ticket.limit_price = c.limit_price;
    ticket.stop_price = c.stop_price;
    auto receipt = session->broker->submit_order(ticket);
    ASSERT_TRUE(receipt.ok()) << receipt.error().display();
    const auto logged = session->new_requests();
    ASSERT_EQ(logged.size(), 2u);
    // Kept as raw text rather than parsed, since the order of the members is part of what is
    // checked.
    const std::string text = logged[1]["body"];
    // Includes the comma after the member. In sorted order "requestId" stands between "quantity"
    // and "route", so a comma always follows it and cutting out this piece leaves the rest well
    // formed.
    const std::string request_id = R"("requestId":")" + *receipt->request_id + R"(",)";
    const auto at = text.find(request_id);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(std::string(text).erase(at, request_id.size()), c.expected);
  }
}

TEST(DxTradeOrderSubmission, BracketsTrailingStopsAndChangesAreRefusedBeforeSending) {
  auto session = open_sandbox_session();
  ASSERT_TRUE(session);
  OrderTicket bracket = kTicket;
  bracket.exits.stop_loss = 170.0;
  OrderTicket trailing = kTicket;
  trailing.order_type = "TRAIL";
  trailing.trail_amount = 2.0;
  // The check and the submission must refuse with the same message, so a caller that checks first
  // learns exactly what sending would have said.
  for (const OrderTicket& ticket : {bracket, trailing}) {
    auto checked = session->broker->check_ticket(ticket);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().kind(), BrokerError::Kind::Config);
    auto sent = session->broker->submit_order(ticket);
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error().message(), checked.error().message());
  }
  auto changed = session->broker->modify_order("7001", OrderChange{std::nullopt, 190.0, {}});
  ASSERT_FALSE(changed.ok());
  EXPECT_EQ(changed.error().message(),
            "Changing an order is not offered on DXtrade: cancel it and place a new one");
  // Read once at the end, so it covers all five refused calls: a check and a submission for each
  // of the two tickets, and the change.
  EXPECT_TRUE(session->new_requests().empty());
}

}  // namespace
}  // namespace quorvane
