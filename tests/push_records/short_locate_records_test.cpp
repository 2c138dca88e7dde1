/*
 * Checks how short locate orders, updates and destination lists are read from JSON, and how the
 * first two become a common ShortLocate. Text is parsed, read into a wire record and then
 * converted with a fixed current time, so fallback timestamps can be compared exactly. Orders and
 * updates follow different rules for identifiers, times, offers and status words, so each has its
 * own set of tests. Reading errors are checked by exact message, apart from the conversions.
 */
#include "dxtrade/push/short_locate_records.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quorvane {
namespace {

using nlohmann::json;

// 2023-11-14T22:13:20Z, the "now" of every conversion here.
const std::chrono::system_clock::time_point kNow{std::chrono::milliseconds(1700000000000)};
// This must stay the formatted form of kNow; the tests use it to recognize a creation time that
// fell back to the current time.
constexpr const char* kNowText = "2023-11-14T22:13:20Z";

// Reads and converts one order. It uses EXPECT because a fatal ASSERT needs a void function; after
// a failed read it hands back an empty ShortLocate, so the caller can go on.
ShortLocate from_order(const std::string& text) {
  const Result<ShortLocateOrderWire> wire = read_record<ShortLocateOrderWire>(json::parse(text));
  EXPECT_TRUE(wire.ok()) << text << " -> " << (wire.ok() ? "" : wire.error().message());
  return wire.ok() ? to_short_locate(*wire, kNow) : ShortLocate{};
}

// An empty result has two causes: the read failed, which is already recorded as a test failure, or
// the update carries no identifier, which is a valid outcome.
std::optional<ShortLocate> from_update(const std::string& text) {
  const Result<ShortLocateUpdateBody> body = read_record<ShortLocateUpdateBody>(json::parse(text));
  EXPECT_TRUE(body.ok()) << text << " -> " << (body.ok() ? "" : body.error().message());
  return body.ok() ? to_short_locate(*body, kNow) : std::nullopt;
}

// The numeric orderId becomes text with its sign kept, and the absent creation time is replaced by
// the current time.
TEST(ShortLocateOrder, BareOrderUsesDefaultsAndNow) {
  ShortLocate expected;
  expected.id = "-7";
  expected.created_at = kNowText;
  EXPECT_EQ(from_order(R"({"orderId": -7})"), expected);
}

// The provider ends up as the destination. Despite its name, expiresIn is an absolute time in
// epoch milliseconds: 1700000060000 is 60 seconds after 22:13:20, hence 22:14:20. The requested
// 300 and the offered 100 stay separate, and a null rejectReason is accepted.
TEST(ShortLocateOrder, FullOrderConvertsEveryField) {
  const ShortLocate locate = from_order(
      R"({"orderId":42,"accountId":"a","accountCode":"c","createdTime":1700000000999,
          "state":"LOCATE_OFFER_RECEIVED","symbol":"GME","requestedQuantity":300,
          "offerQuantity":100,"filledQuantity":0,"offerPrice":0.02,"fillPrice":0,
          "totalPrice":2.0,"provider":"LOC1","expiresIn":1700000060000,"rejectReason":null})");
  ShortLocate expected;
  expected.id = "42";
  expected.symbol = "GME";
  expected.destination = "LOC1";
  expected.created_at = "2023-11-14T22:13:20Z";
  expected.offer = ShortLocateOffer{.expires_at = "2023-11-14T22:14:20Z",
                                    .quantity = 100,
                                    .price_per_share = 0.02,
                                    .total_cost = 2.0};
  expected.requested_quantity = 300;
  expected.status = ShortLocateStatus::Quoted;
  EXPECT_EQ(locate, expected);
}

// A time of 0 counts as not given, but the two times react differently: the creation time falls
// back to now, while the expiry becomes empty text and the offer remains.
TEST(ShortLocateOrder, OfferWithoutExpiryAndTimesBelowOne) {
  const ShortLocate locate = from_order(
      R"({"orderId":1,"offerQuantity":100,"offerPrice":0.02,"totalPrice":2.0,"createdTime":0,
          "expiresIn":0})");
  EXPECT_EQ(locate.created_at, kNowText);
  ASSERT_TRUE(locate.offer);
  EXPECT_EQ(*locate.offer,
            (ShortLocateOffer{
                .expires_at = "", .quantity = 100, .price_per_share = 0.02, .total_cost = 2.0}));
  // An offer needs a quantity above zero. A price of 5 with quantity 0 makes none, and neither
  // does a quantity of -3.
  EXPECT_FALSE(from_order(R"({"orderId":1,"offerQuantity":0,"offerPrice":5})").offer);
  EXPECT_FALSE(from_order(R"({"orderId":1,"offerQuantity":-3})").offer);
}

// Matching is exact and case-sensitive, and unknown states become Pending, as "expired" shows.
// DECLINED is not an order state, so it is Pending here although an update maps it to Declined.
TEST(ShortLocateOrder, StateTable) {
  const std::vector<std::pair<std::string, ShortLocateStatus>> cases = {
      {"PRICE_INQUIRED", ShortLocateStatus::Pending},
      {"LOCATE_OFFER_RECEIVED", ShortLocateStatus::Quoted},
      {"LOCATE_OFFER_ACCEPTED", ShortLocateStatus::Accepted},
      {"LOCATE_FILLED", ShortLocateStatus::Accepted},
      {"REJECTED", ShortLocateStatus::Failed},
      {"EXPIRED", ShortLocateStatus::Expired},
      {"expired", ShortLocateStatus::Pending},
      {"DECLINED", ShortLocateStatus::Pending},
      {"", ShortLocateStatus::Pending},
  };
  for (const auto& [state, status] : cases) {
    // The state is pasted into the JSON unescaped, so table entries must not contain quotes or
    // backslashes.
    EXPECT_EQ(from_order(R"({"orderId":1,"state":")" + state + "\"}").status, status) << state;
  }
}

// Only orderId is required, but a field that is present must have the right kind. Null is refused
// for the symbol, price and quantity shown, where leaving the field out would have been accepted.
TEST(ShortLocateOrder, ReadingFailures) {
  struct Case {
    std::string body;
    std::string error;
  };
  const std::vector<Case> cases = {
      {R"({"symbol":"A"})", "missing field `orderId`"},
      {R"({"orderId":1.0})", "invalid type: floating point `1.0`, expected i64"},
      {R"({"orderId":"1"})", "invalid type: string \"1\", expected i64"},
      {R"({"orderId":1,"symbol":null})", "invalid type: null, expected a string"},
      {R"({"orderId":1,"offerPrice":null})", "invalid type: null, expected f64"},
      {R"({"orderId":1,"requestedQuantity":null})", "invalid type: null, expected i64"},
      {"[]", "invalid length 0, expected struct ShortLocateOrderWire with 15 elements"},
  };
  for (const Case& c : cases) {
    const Result<ShortLocateOrderWire> wire =
        read_record<ShortLocateOrderWire>(json::parse(c.body));
    ASSERT_FALSE(wire.ok()) << c.body;
    EXPECT_EQ(wire.error().message(), c.error) << c.body;
  }
  // The two good orders do not rescue the list: the empty third one fails it.
  const Result<std::vector<ShortLocateOrderWire>> list =
      read_records<ShortLocateOrderWire>(json::parse(R"([{"orderId":1},{"orderId":2},{}])"));
  ASSERT_FALSE(list.ok());
  EXPECT_EQ(list.error().message(), "missing field `orderId`");
  // orderId is the first array position, so a single element makes a complete order.
  const Result<ShortLocateOrderWire> array = read_record<ShortLocateOrderWire>(json::parse("[5]"));
  ASSERT_TRUE(array.ok());
  EXPECT_EQ(array->orderId, 5);
}

// The id wins over requestId when both are given, and requestId serves only when there is no id.
TEST(ShortLocateUpdate, IdentifierChoiceAndNoIdentifier) {
  const std::optional<ShortLocate> request =
      from_update(R"({"requestId":"r1","status":"AVAILABLE"})");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->id, "r1");
  EXPECT_EQ(request->status, ShortLocateStatus::Quoted);
  // The status alone creates no offer, so a Quoted locate can exist without one.
  EXPECT_FALSE(request->offer);
  EXPECT_EQ(request->created_at, kNowText);

  const std::optional<ShortLocate> both = from_update(R"({"id":"i1","requestId":"r1"})");
  ASSERT_TRUE(both);
  EXPECT_EQ(both->id, "i1");

  // A null id counts as absent, and without a requestId no ShortLocate is produced, whatever the
  // status says.
  EXPECT_FALSE(from_update(R"({"symbol":"A","status":"FILLED","id":null})"));
}

// For the offer quantity, availableQuantity comes before requestedQuantity, and ratePerShare comes
// before rate. A given totalCost is kept; otherwise it is quantity times price: 100 * 0.05 = 5.0.
TEST(ShortLocateUpdate, OfferRules) {
  struct Case {
    std::string body;
    ShortLocateOffer offer;
    // The quantity asked for, which can differ from the offered one: with quantity 40 and
    // availableQuantity 30, the request is 40 and the offer 30. When both are present,
    // requestedQuantity 10 beats quantity 40.
    std::int64_t requested;
  };
  // An expiresAt text is passed on unparsed, even "soon", while expirationTime is formatted from
  // epoch milliseconds. Numbers that cannot be derived are 0, as in the last row: a rate of 1 with
  // no quantity costs 0.
  const std::vector<Case> cases = {
      {R"({"id":"1","requestedQuantity":100,"rate":0.05})",
       {.expires_at = "", .quantity = 100, .price_per_share = 0.05, .total_cost = 5.0},
       100},
      {R"({"id":"1","ratePerShare":0.05,"rate":9,"totalCost":1})",
       {.expires_at = "", .quantity = 0, .price_per_share = 0.05, .total_cost = 1.0},
       0},
      {R"({"id":"1","quantity":40,"availableQuantity":30,"expiresAt":"soon"})",
       {.expires_at = "soon", .quantity = 30, .price_per_share = 0.0, .total_cost = 0.0},
       40},
      {R"({"id":"1","requestedQuantity":10,"quantity":40,"rate":2,
           "expirationTime":1700000000000})",
       {.expires_at = "2023-11-14T22:13:20Z",
        .quantity = 10,
        .price_per_share = 2.0,
        .total_cost = 20.0},
       10},
      {R"({"id":"1","rate":1,"expiresAt":"x","expirationTime":0})",
       {.expires_at = "x", .quantity = 0, .price_per_share = 1.0, .total_cost = 0.0},
       0},
  };
  for (const Case& c : cases) {
    const std::optional<ShortLocate> locate = from_update(c.body);
    ASSERT_TRUE(locate) << c.body;
    // The offer must be checked before it is dereferenced below.
    ASSERT_TRUE(locate->offer) << c.body;
    EXPECT_EQ(*locate->offer, c.offer) << c.body;
    EXPECT_EQ(locate->requested_quantity, c.requested) << c.body;
  }
}

// A creation time of -1 is formatted as the instant just before 1970, not replaced by the current
// time. A totalCost without a rate or quantity is not enough to make an offer.
TEST(ShortLocateUpdate, FieldsAndCreationTime) {
  const std::optional<ShortLocate> locate = from_update(
      R"({"id":"u","symbol":"TSLA","destination":"D","createdTime":-1,"message":"m",
          "totalCost":3})");
  ASSERT_TRUE(locate);
  EXPECT_EQ(locate->symbol, "TSLA");
  EXPECT_EQ(locate->destination, "D");
  EXPECT_EQ(locate->created_at, "1969-12-31T23:59:59Z");
  EXPECT_FALSE(locate->offer);
  EXPECT_EQ(locate->status, ShortLocateStatus::Pending);
}

// Updates use their own vocabulary, again matched exactly. REJECTED means Failed but
// REJECTED_BY_USER means Declined, and LOCATE_FILLED, which orders map to Accepted, is unknown
// here and becomes Pending.
TEST(ShortLocateUpdate, StatusTable) {
  const std::vector<std::pair<std::string, ShortLocateStatus>> cases = {
      {"PENDING", ShortLocateStatus::Pending},
      {"SUBMITTED", ShortLocateStatus::Pending},
      {"PROCESSING", ShortLocateStatus::Pending},
      {"QUOTED", ShortLocateStatus::Quoted},
      {"OFFER", ShortLocateStatus::Quoted},
      {"AVAILABLE", ShortLocateStatus::Quoted},
      {"ACCEPTED", ShortLocateStatus::Accepted},
      {"FILLED", ShortLocateStatus::Accepted},
      {"CONFIRMED", ShortLocateStatus::Accepted},
      {"DECLINED", ShortLocateStatus::Declined},
      {"REJECTED_BY_USER", ShortLocateStatus::Declined},
      {"EXPIRED", ShortLocateStatus::Expired},
      {"TIMEOUT", ShortLocateStatus::Expired},
      {"FAILED", ShortLocateStatus::Failed},
      {"REJECTED", ShortLocateStatus::Failed},
      {"ERROR", ShortLocateStatus::Failed},
      {"declined", ShortLocateStatus::Pending},
      {"LOCATE_FILLED", ShortLocateStatus::Pending},
  };
  for (const auto& [text, status] : cases) {
    const std::optional<ShortLocate> locate = from_update(R"({"id":"1","status":")" + text + "\"}");
    ASSERT_TRUE(locate) << text;
    EXPECT_EQ(locate->status, status) << text;
  }
  // A null status is accepted and treated like an unknown one.
  const std::optional<ShortLocate> absent = from_update(R"({"id":"1","status":null})");
  ASSERT_TRUE(absent);
  EXPECT_EQ(absent->status, ShortLocateStatus::Pending);
}

// An update's id must be a string, unlike the integer orderId of an order, so 5 is refused.
// Quantities must be integers, and 1.5 is not rounded.
TEST(ShortLocateUpdate, ReadingFailures) {
  const Result<ShortLocateUpdateBody> wrong =
      read_record<ShortLocateUpdateBody>(json::parse(R"({"id":5})"));
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().message(), "invalid type: integer `5`, expected a string");
  const Result<ShortLocateUpdateBody> fraction =
      read_record<ShortLocateUpdateBody>(json::parse(R"({"id":"1","availableQuantity":1.5})"));
  ASSERT_FALSE(fraction.ok());
  EXPECT_EQ(fraction.error().message(), "invalid type: floating point `1.5`, expected i64");
}

// Codes are neither sorted nor merged, so "B" stays twice. A missing list is empty, but null, a
// lone string or a non-string element fails the read.
TEST(ShortLocateDestinations, ListKeptInOrderAndNullRefused) {
  const Result<ShortLocateDestinationsBody> list = read_record<ShortLocateDestinationsBody>(
      json::parse(R"({"destinationCodes":["B","A","B"]})"));
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->destinationCodes, (std::vector<std::string>{"B", "A", "B"}));
  const Result<ShortLocateDestinationsBody> empty =
      read_record<ShortLocateDestinationsBody>(json::parse("{}"));
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->destinationCodes.empty());
  for (const std::string body : {R"({"destinationCodes":null})", R"({"destinationCodes":[1]})",
                                 R"({"destinationCodes":"A"})"}) {
    EXPECT_FALSE(read_record<ShortLocateDestinationsBody>(json::parse(body)).ok()) << body;
  }
}

}  // namespace
}  // namespace quorvane
