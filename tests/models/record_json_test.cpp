/*
 * Checks how parsed JSON turns into Order, Instrument, Position and AccountMetrics records, and
 * which error text comes back when it does not fit. Most tests are tables: run_cases parses each
 * body, hands it to read_record and compares either the error or the whole record. The types
 * differ in strictness, so a rule seen for one field, such as a number given as text, need not
 * hold for a field of the same name in another record. The last tests cover lists and repeated
 * keys.
 */
#include "models/record_json.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "models/strict_json.hpp"

namespace quorvane {
namespace {

using nlohmann::json;

// A JSON array of `count` nulls.
std::string nulls(int count) {
  // The first null is already in place, so the loop adds count - 1 more: nulls(27) gives 27
  // elements. The count must be at least 1, as an empty array cannot be built this way.
  std::string text = "[null";
  for (int i = 1; i < count; ++i) {
    text += ",null";
  }
  return text + "]";
}

// One body and either the record it reads as or the reader's error text.
template <typename T>
struct Case {
  std::string body;
  std::function<void(T&)> expected;  // fills the expected record from the empty one
  std::string error;                 // non-empty: the read must fail with this text
};

// Fills a fresh record through the case's function and compares it as a whole, so a field that was
// read but not expected fails the case as well. A failed ASSERT returns from this helper only: the
// remaining cases of the table are skipped, but the calling test goes on.
template <typename T>
void run_cases(const std::vector<Case<T>>& cases) {
  for (const Case<T>& c : cases) {
    // The body itself must be valid JSON, because json::parse throws on malformed text instead of
    // giving a Result.
    const Result<T> read = read_record<T>(json::parse(c.body));
    if (!c.error.empty()) {
      ASSERT_FALSE(read.ok()) << c.body;
      EXPECT_EQ(read.error().kind(), BrokerError::Kind::Json);
      EXPECT_EQ(read.error().message(), c.error) << c.body;
      continue;
    }
    ASSERT_TRUE(read.ok()) << c.body << " -> " << read.error().message();
    T expected;
    // A case with no error text needs a real function here, since calling an empty std::function
    // throws. The nullptr entries all carry an error and never get this far.
    c.expected(expected);
    EXPECT_TRUE(*read == expected) << c.body;
  }
}

// For an Order, a quantity or price of the wrong kind is read as absent, while a wrong kind in
// version, account, finalStatus or legs fails the read. Ids accept any kind of value and keep it
// as text; null means absent throughout.
TEST(ReadOrder, ValueKindsAndCoercions) {
  run_cases<Order>({
      {R"({"quantity":"10"})", [](Order&) {}, ""},
      {R"({"quantity":10})", [](Order& o) { o.quantity = 10.0; }, ""},
      {R"({"quantity":1.5e2,"limitPrice":true,"averagePrice":[1],"filledQuantity":{}})",
       [](Order& o) { o.quantity = 150.0; }, ""},
      {R"({"orderId":12345})", [](Order& o) { o.orderId = "12345"; }, ""},
      {R"({"orderId":true})", [](Order& o) { o.orderId = "true"; }, ""},
      {R"({"orderId":-7,"orderChainId":1.5})",
       [](Order& o) {
         o.orderId = "-7";
         o.orderChainId = "1.5";
       },
       ""},
      {R"({"orderId":18446744073709551615,"orderChainId":-9223372036854775808})",
       [](Order& o) {
         // These are the largest unsigned and the smallest signed 64-bit integers. Their digits
         // must survive unchanged, which a detour through double would not allow.
         o.orderId = "18446744073709551615";
         o.orderChainId = "-9223372036854775808";
       },
       ""},
      {R"({"orderId":"A-1","orderChainId":[1,{"b":2}]})",
       [](Order& o) {
         o.orderId = "A-1";
         // An array or object given as an id is kept as its compact JSON text.
         o.orderChainId = R"([1,{"b":2}])";
       },
       ""},
      {R"({"orderId":null,"account":null,"legs":null,"instruments":null})", [](Order&) {}, ""},
      {R"({"version":3,"legCount":2,"createdTime":1000000000000,"lastFillTime":-5})",
       [](Order& o) {
         o.version = 3;
         o.legCount = 2;
         o.createdTime = 1000000000000;
         o.lastFillTime = -5;
       },
       ""},
      {R"({"createdTime":1.0E12})", nullptr,
       "invalid type: floating point `1000000000000.0`, expected i64"},
      {R"({"version":2.0})", nullptr, "invalid type: floating point `2.0`, expected i64"},
      {R"({"version":9223372036854775808})", nullptr,
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"version":"3"})", nullptr, "invalid type: string \"3\", expected i64"},
      {R"({"account":5})", nullptr, "invalid type: integer `5`, expected a string"},
      {R"({"finalStatus":"true"})", nullptr, "invalid type: string \"true\", expected a boolean"},
      {R"({"finalStatus":false,"side":"SELL"})",
       [](Order& o) {
         o.finalStatus = false;
         o.side = "SELL";
       },
       ""},
      {R"({"legs":{}})", nullptr, "invalid type: map, expected a sequence"},
      {R"({"legs":[]})", [](Order& o) { o.legs.emplace(); }, ""},
      {R"({"legs":[{"price":"x","quantity":2,"positionEffect":"OPENING"},[null,null,3.5]]})",
       [](Order& o) {
         // The legs must be engaged before one can be added. The first leg comes from an object,
         // where the price "x" is dropped like a text quantity of the order; the second comes from
         // an array read by position, whose third element is the price.
         o.legs.emplace();
         o.legs->emplace_back().positionEffect = "OPENING";
         o.legs->back().quantity = 2.0;
         o.legs->emplace_back().price = 3.5;
       },
       ""},
      {R"({"legs":[{"instrument":1}]})", nullptr, "invalid type: integer `1`, expected a string"},
      {R"({"legs":[["A","B",1,1,1,1,1,1,1]]})", nullptr,
       "invalid length 9, expected struct OrderLeg with 8 elements"},
      {R"({"instruments":{"AAPL":{"q":1}},"timeInForce":"GTC"})",
       [](Order& o) {
         o.instruments = RawJson{R"({"AAPL":{"q":1}})"};
         o.timeInForce = "GTC";
       },
       ""},
      {R"({"AAA":1,"Account":"x","zzz":[1],"account":"A1","ÿ":2})",
       [](Order& o) { o.account = "A1"; }, ""},
      {R"(["A1",7,"C",null,"cl"])",
       [](Order& o) {
         // An array fills the fields in declaration order: the null in fourth place leaves version
         // absent, and "cl" in fifth lands in clientOrderId. A shorter array leaves the remaining
         // fields absent, down to the empty one, but more than 27 elements is an error.
         o.account = "A1";
         o.orderId = "7";
         o.orderCode = "C";
         o.clientOrderId = "cl";
       },
       ""},
      {"[]", [](Order&) {}, ""},
      {nulls(27), [](Order&) {}, ""},
      {nulls(28), nullptr, "invalid length 28, expected struct Order with 27 elements"},
      {R"("x")", nullptr, "invalid type: string \"x\", expected struct Order"},
      {"null", nullptr, "invalid type: null, expected struct Order"},
      {"3", nullptr, "invalid type: integer `3`, expected struct Order"},
  });
}

// Precision fields are 32-bit: both limits are accepted, one step below the lower limit is
// refused, and so is 2.0, because a fraction is not taken for an integer even when it is whole.
// Unlike an order's quantity, pipsSize given as text is an error.
TEST(ReadInstrument, SmallIntegersTextMapsAndIds) {
  run_cases<Instrument>({
      {R"({"id":42,"symbol":"AAPL","precision":2,"currencyPrecision":-2147483648,
           "quantityPrecision":2147483647,"lotSize":100,"open":true})",
       [](Instrument& i) {
         i.id = "42";
         i.symbol = "AAPL";
         i.precision = 2;
         i.currencyPrecision = -2147483648;
         i.quantityPrecision = 2147483647;
         i.lotSize = 100.0;
         i.open = true;
       },
       ""},
      {R"({"precision":2.0})", nullptr, "invalid type: floating point `2.0`, expected i32"},
      {R"({"precision":3000000000})", nullptr, "invalid value: integer `3000000000`, expected i32"},
      {R"({"quantityPrecision":-2147483649})", nullptr,
       "invalid value: integer `-2147483649`, expected i32"},
      {R"({"additionalFields":{"a":1}})", nullptr, "invalid type: integer `1`, expected a string"},
      {R"({"additionalFields":["a"]})", nullptr, "invalid type: sequence, expected a map"},
      {R"({"additionalFields":{"b":"2","a":"1"}})",
       [](Instrument& i) {
         // The body names b first, but the order of keys does not matter: nlohmann::json keeps an
         // object's keys sorted.
         i.additionalFields = {{{"a", "1"}, {"b", "2"}}};
       },
       ""},
      {R"({"pipsSize":"0.01"})", nullptr, "invalid type: string \"0.01\", expected f64"},
      {R"({"multiplier":1e2,"priceIncrement":5})",
       [](Instrument& i) {
         i.multiplier = 100.0;
         i.priceIncrement = 5.0;
       },
       ""},
  });
}

// A position's quantity is strict: "1" fails here, though an Order reads a text quantity as
// absent. The nested key follows the same rules as a record, so it may be an object or an array,
// and its error names its own type.
TEST(ReadPosition, NestedKeyAndRawValues) {
  run_cases<Position>({
      {R"({"uid":"u1","positionKey":{"instrumentId":7,"positionCode":"P7"},"quantity":-3,
           "time":5,"takeProfit":{"price":1.5},"stopLoss":[]})",
       [](Position& p) {
         p.uid = "u1";
         p.positionKey = PositionKey{.instrumentId = "7", .positionCode = "P7"};
         p.quantity = -3.0;
         p.time = 5;
         p.takeProfit = RawJson{R"({"price":1.5})"};
         // Raw fields keep whatever JSON they were given, so an empty array is present as "[]" and
         // does not count as absent.
         p.stopLoss = RawJson{"[]"};
       },
       ""},
      {R"({"positionKey":null})", [](Position&) {}, ""},
      {R"({"positionKey":["X1"]})",
       [](Position& p) { p.positionKey.emplace().instrumentId = "X1"; }, ""},
      {R"({"positionKey":"X1"})", nullptr,
       "invalid type: string \"X1\", expected struct PositionKey"},
      {R"({"quantity":"1"})", nullptr, "invalid type: string \"1\", expected f64"},
      {R"({"modifiedTime":1.5})", nullptr, "invalid type: floating point `1.5`, expected i64"},
  });
}

// The twelve numbers 1 to 12 land in the twelve fields in declaration order, so swapping two
// fields of the struct would go unnoticed by this case but would change what an array body means.
// A null field is absent, whereas null in place of the whole record is an error.
TEST(ReadAccountMetrics, ObjectArrayAndErrors) {
  run_cases<AccountMetrics>({
      {R"({"equity":1000.5,"availableFunds":7,"dayOpenPl":null})",
       [](AccountMetrics& m) {
         m.equity = 1000.5;
         m.availableFunds = 7.0;
       },
       ""},
      {"[1,2,3,4,5,6,7,8,9,10,11,12]",
       [](AccountMetrics& m) { m = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}; }, ""},
      {"[1,2,3,4,5,6,7,8,9,10,11,12,13]", nullptr,
       "invalid length 13, expected struct AccountMetrics with 12 elements"},
      {R"({"equity":"5"})", nullptr, "invalid type: string \"5\", expected f64"},
      {"null", nullptr, "invalid type: null, expected struct AccountMetrics"},
  });
}

TEST(ReadRecords, ListMustBeAnArrayAndOneBadElementFailsIt) {
  const Result<std::vector<Position>> good =
      read_records<Position>(json::parse(R"([{"uid":"a"},{"uid":"b"}])"));
  ASSERT_TRUE(good.ok());
  ASSERT_EQ(good->size(), 2u);
  EXPECT_EQ((*good)[1].uid, "b");

  // The second uid is a number, and that one failure replaces the whole list: the first, valid
  // position is not returned. The error is the element's own text, without its index.
  const Result<std::vector<Position>> bad =
      read_records<Position>(json::parse(R"([{"uid":"a"},{"uid":1}])"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "invalid type: integer `1`, expected a string");

  const Result<std::vector<Position>> object =
      read_records<Position>(json::parse(R"({"uid":"a"})"));
  ASSERT_FALSE(object.ok());
  EXPECT_EQ(object.error().message(), "invalid type: map, expected a sequence");
}

// The repeat has to be caught while parsing. Once a body is a json value each key is there only
// once, so read_record could not notice it.
TEST(ReadRecords, RepeatedKeyInABodyIsTheDuplicateFieldError) {
  const Result<json> body = parse_json_strict(R"([{"orderId":1,"legs":[{"price":1,"price":2}]}])");
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error().message(), "duplicate field `price`");
}

}  // namespace
}  // namespace quorvane
