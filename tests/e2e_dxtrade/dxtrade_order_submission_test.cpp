// submit_order and preview_order of the DXtrade connector against the
// sandbox: the ids a receipt carries and the pre-check sent on its own.
#include <gtest/gtest.h>

#include "sandbox_session.hpp"

namespace quorvane {
namespace {

using nlohmann::json;
using testing::open_sandbox_session;

// Shared by all three tests, so the bodies compared below come from the same order. Quantity 10 at
// 189.5 gives the order value of 1895 that the preview test expects.
const OrderTicket kTicket{"AAPL", "SELL", "LIMIT",      10,
                          189.5,  "GTC",  std::nullopt, std::string("3001")};

// An order body without its request id, which every request draws afresh.
json without_request_id(const json& logged) {
  // The sandbox logs a body as text, so it is parsed first; the later comparison is then between
  // JSON values, where key order and spacing do not matter.
  json body = json::parse(logged.at("body").get<std::string>());
  body.erase("requestId");
  return body;
}

TEST(DxTradeOrderSubmission, SubmitReturnsTheSandboxsOrderIdAndTheRequestIdItSent) {
  auto session = open_sandbox_session();
  ASSERT_TRUE(session);
  auto receipt = session->broker->submit_order(kTicket);
  ASSERT_TRUE(receipt.ok()) << receipt.error().display();
  // new_requests yields what was logged since the session opened or since the previous call, so
  // the connect traffic is not counted. One submit makes two requests, the placement being the
  // second, at index 1.
  const auto logged = session->new_requests();
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[1]["path"], "/api/orders/single");
  const json sent = json::parse(logged[1]["body"].get<std::string>());
  const json reply = json::parse(receipt->reply);
  EXPECT_EQ(reply["requestId"], sent["requestId"]);
  // Checked before the dump below: an integer dumps as bare digits, as the receipt's text id has
  // them, while a JSON string would keep its quotes.
  ASSERT_TRUE(reply["orderId"].is_number_integer());
  EXPECT_EQ(receipt->order_id, reply["orderId"].dump());
  EXPECT_EQ(receipt->request_id, sent["requestId"].get<std::string>());
  // The id ends in this session's tracking id, which ties the request to the connection that sent
  // it.
  EXPECT_TRUE(receipt->request_id->ends_with("-" + session->broker->tracking_id()));
}

TEST(DxTradeOrderSubmission, PreviewSendsOnlyThePrecheckWithThePlacementsBody) {
  auto session = open_sandbox_session();
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->broker->submit_order(kTicket).ok());
  // Reading the log here also drains it, so the count after the preview covers the preview alone.
  const auto placement = session->new_requests();
  ASSERT_EQ(placement.size(), 2u);

  auto preview = session->broker->preview_order(kTicket);
  ASSERT_TRUE(preview.ok()) << preview.error().display();
  const auto logged = session->new_requests();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0]["method"], "POST");
  EXPECT_EQ(logged[0]["path"], "/api/prospectiveMetrics/orders/single");
  // Index 1 is the placement. The request ids differ between any two requests, so they are removed
  // before the bodies are compared.
  EXPECT_EQ(without_request_id(logged[0]), without_request_id(placement[1]));
  // The platform's reply as it wrote it: 10 at 189.5 with a quarter of that
  // as margin, against the account's available funds.
  const double funds = 84210.55;
  // Compared as text: dump writes keys in sorted order without spaces, so the order of the entries
  // here is irrelevant. The funds afterwards come to 84210.55 - 473.75 = 83736.80.
  EXPECT_EQ(preview->reply, json({{"accountId", "DXP-1001"},
                                  {"orderValue", 1895.0},
                                  {"initialMarginChange", 473.75},
                                  {"availableFundsBefore", funds},
                                  {"availableFundsAfter", funds - 473.75},
                                  {"commission", 1.0}})
                                .dump());
  // The typed fields stay empty although the reply holds a commission of 1.0 and a margin change
  // of 473.75; callers find those figures only in the raw reply.
  EXPECT_EQ(preview->commission, std::nullopt);
  EXPECT_EQ(preview->init_margin_change, std::nullopt);
}

TEST(DxTradeOrderSubmission, RefusedPrecheckIsAnHttpErrorAndPlacesNothing) {
  const std::string body = R"({"errorCode":"INSUFFICIENT_FUNDS"})";
  // The scenario override makes the sandbox answer the pre-check with 422 and this body, which
  // must reappear unchanged at the end of the error message.
  auto session = open_sandbox_session(
      {{"http_faults", {{"order_precheck", {{"status", 422}, {"body", body}}}}}});
  ASSERT_TRUE(session);
  auto preview = session->broker->preview_order(kTicket);
  ASSERT_FALSE(preview.ok());
  EXPECT_EQ(preview.error().kind(), BrokerError::Kind::Http);
  EXPECT_EQ(preview.error().message(), "HTTP 422 from " + session->sandbox->base_url() +
                                           "/api/prospectiveMetrics/orders/single: " + body);
  // A single logged request shows that the refused pre-check was neither retried nor followed by a
  // placement.
  const auto logged = session->new_requests();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0]["path"], "/api/prospectiveMetrics/orders/single");
}

}  // namespace
}  // namespace quorvane
