/*
 * Checks how parsed JSON becomes typed push records and how an account record becomes an Account.
 * Readers take an object by field name or an array by field position, and report the first problem
 * as exact text in a Result. Input goes through json::parse, which keeps only the last of repeated
 * keys, so duplicate keys are not a subject here. The conversion to Account runs only on records
 * that were read successfully.
 */
#include "dxtrade/push/push_records.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quorvane {
namespace {

using nlohmann::json;

// Returns the message of a read that is expected to fail. If it succeeds, the test is marked as
// failed and empty text comes back, so the caller's comparison fails too. The text must be valid
// JSON, as json::parse throws otherwise.
template <typename T>
std::string read_error(const std::string& text) {
  const Result<T> read = read_record<T>(json::parse(text));
  EXPECT_FALSE(read.ok()) << text;
  return read.ok() ? std::string() : read.error().message();
}

// Three array elements fill the first three fields and leave markPrice and date unset. In the
// object form, key order does not matter and the unknown "x" is skipped.
TEST(QuoteWire, ReadsObjectAndShortArrayForms) {
  const Result<QuoteWire> array = read_record<QuoteWire>(json::parse(R"(["A", 1.5, 1.6])"));
  ASSERT_TRUE(array.ok());
  EXPECT_EQ(array->symbol, "A");
  EXPECT_EQ(array->bid, 1.5);
  EXPECT_EQ(array->ask, 1.6);
  EXPECT_FALSE(array->markPrice);
  EXPECT_FALSE(array->date);

  const Result<QuoteWire> object =
      read_record<QuoteWire>(json::parse(R"({"date":5,"markPrice":2,"symbol":"B","x":[]})"));
  ASSERT_TRUE(object.ok());
  EXPECT_EQ(object->symbol, "B");
  // An integer is accepted where a double is expected: 2 reads as 2.0.
  EXPECT_EQ(object->markPrice, 2.0);
  EXPECT_EQ(object->date, 5);
}

// Kinds are not coerced. A quoted number is no f64, and a floating-point number is no i64 even
// when it is whole: 1.0E12 is refused and printed back as 1000000000000.0. Arrays may be short but
// not too long, so 6 elements for 5 fields fail.
TEST(PushRecordErrors, WrongKindsFailWithTheReaderText) {
  EXPECT_EQ(read_error<QuoteWire>(R"({"symbol":"A","bid":"1.5"})"),
            "invalid type: string \"1.5\", expected f64");
  EXPECT_EQ(read_error<QuoteWire>(R"(["A",1,2,3,4,5])"),
            "invalid length 6, expected struct QuoteWire with 5 elements");
  EXPECT_EQ(read_error<TradeWire>(R"({"time":1.0E12})"),
            "invalid type: floating point `1000000000000.0`, expected i64");
  EXPECT_EQ(read_error<TradeWire>("true"),
            "invalid type: boolean `true`, expected struct TradeWire");
  EXPECT_EQ(read_error<SummaryWire>(R"({"openInterest":0.5})"),
            "invalid type: floating point `0.5`, expected i64");
  EXPECT_EQ(read_error<DxTradeAccount>(R"({"accountCode":"X"})"), "missing field `id`");
  // A short array is allowed only as long as it covers the required field, here id.
  EXPECT_EQ(read_error<DxTradeAccount>("[]"),
            "invalid length 0, expected struct DxTradeAccount with 6 elements");
  EXPECT_EQ(read_error<DxTradeAccount>(R"({"id":1,"tradeAssetTypes":["A",2]})"),
            "invalid type: integer `2`, expected a string");
  EXPECT_EQ(read_error<AccountsBody>(R"({"availableAccounts":null})"),
            "invalid type: null, expected a sequence");
  // An error inside a nested element surfaces unchanged, with no hint of its position in the list.
  EXPECT_EQ(read_error<AccountsBody>(R"({"availableAccounts":[{"id":1},{}]})"),
            "missing field `id`");
  EXPECT_EQ(read_error<AccountMetricsBody>(R"({"allMetrics":[1,2,3,4,5,6,7,8,9,10,11,12,13]})"),
            "invalid length 13, expected struct AccountMetrics with 12 elements");
  EXPECT_EQ(read_error<DefaultRoutesBody>("{}"), "missing field `defaultRoutes`");
  // Null does not count as an empty map, neither for the whole table nor for the routes of one
  // key.
  EXPECT_EQ(read_error<DefaultRoutesBody>(R"({"defaultRoutes":null})"),
            "invalid type: null, expected a map");
  EXPECT_EQ(read_error<DefaultRoutesBody>(R"({"defaultRoutes":{"1":null}})"),
            "invalid type: null, expected a map");
  EXPECT_EQ(read_error<DefaultRoutesBody>(R"({"defaultRoutes":{"1":{"STOCK":7}}})"),
            "invalid type: integer `7`, expected a string");
}

// The valid first quote is not returned on its own: one bad element makes the entire list an
// error.
TEST(PushRecordLists, OneFailingQuoteFailsTheWholeBody) {
  const Result<std::vector<QuoteWire>> body = read_records<QuoteWire>(
      json::parse(R"([{"symbol":"A","bid":1},{"symbol":"A","bid":"1.5"}])"));
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error().message(), "invalid type: string \"1.5\", expected f64");
  // Object and array forms may be mixed within one list.
  const Result<std::vector<TradeWire>> trades =
      read_records<TradeWire>(json::parse(R"([{"time":1000000000000},["T",2.5]])"));
  ASSERT_TRUE(trades.ok());
  ASSERT_EQ(trades->size(), 2u);
  EXPECT_EQ((*trades)[0].time, 1000000000000);
  EXPECT_EQ((*trades)[1].last, 2.5);
}

// Absent and null mean the same for currentAccount, but not for availableAccounts: absent gives an
// empty list, while null is an error.
TEST(AccountsBody, AbsentAndNullMembers) {
  const Result<AccountsBody> empty = read_record<AccountsBody>(json::parse("{}"));
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty->currentAccount);
  EXPECT_TRUE(empty->availableAccounts.empty());

  const Result<AccountsBody> full = read_record<AccountsBody>(json::parse(
      R"({"currentAccount":null,"availableAccounts":[{"id":5,"accountCode":"A5"},[null]]})"));
  ASSERT_TRUE(full.ok());
  EXPECT_FALSE(full->currentAccount);
  ASSERT_EQ(full->availableAccounts.size(), 2u);
  EXPECT_EQ(full->availableAccounts[0].id, json(5));
  // The id field holds raw JSON, so [null] satisfies the required field with a null value, whereas
  // a lacking id fails the read.
  EXPECT_TRUE(full->availableAccounts[1].id.is_null());
}

// Null stands for no metrics at all, which differs from an object in which only some metrics are
// given.
TEST(AccountMetricsBody, NullMetricsAreAbsent) {
  const Result<AccountMetricsBody> none =
      read_record<AccountMetricsBody>(json::parse(R"({"allMetrics":null})"));
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->allMetrics);
  const Result<AccountMetricsBody> some =
      read_record<AccountMetricsBody>(json::parse(R"({"allMetrics":{"equity":5,"openPl":-1.5}})"));
  ASSERT_TRUE(some.ok());
  ASSERT_TRUE(some->allMetrics);
  EXPECT_EQ(some->allMetrics->equity, 5.0);
  EXPECT_EQ(some->allMetrics->openPl, -1.5);
}

// The key "13" must survive with an empty inner map instead of being dropped. The maps are
// ordered, so the order of STOCK and OPTION in the input has no effect on the comparison.
TEST(DefaultRoutesBody, ReadsTheNestedMap) {
  const Result<DefaultRoutesBody> routes = read_record<DefaultRoutesBody>(
      json::parse(R"({"defaultRoutes":{"12":{"STOCK":"R1","OPTION":"R2"},"13":{}}})"));
  ASSERT_TRUE(routes.ok());
  const std::map<std::string, std::map<std::string, std::string>> expected = {
      {"12", {{"OPTION", "R2"}, {"STOCK", "R1"}}}, {"13", {}}};
  EXPECT_EQ(routes->defaultRoutes, expected);
}

// A string id is taken without its quotes, null becomes empty text, and other kinds use their
// compact JSON with object keys sorted. An id of 7 and an id of "7" therefore give the same
// account id.
TEST(ToAccount, IdOfEveryJsonKindBecomesText) {
  struct Case {
    std::string id_json;
    std::string id_text;
  };
  const std::vector<Case> cases = {
      {"null", ""},       {R"("abc")", "abc"},
      {"7", "7"},         {"-12", "-12"},
      {"1.5", "1.5"},     {"true", "true"},
      {"false", "false"}, {R"({"b":1,"a":[2]})", R"({"a":[2],"b":1})"},
  };
  for (const Case& c : cases) {
    const Result<DxTradeAccount> account =
        read_record<DxTradeAccount>(json::parse(R"({"id":)" + c.id_json + "}"));
    ASSERT_TRUE(account.ok()) << c.id_json;
    EXPECT_EQ(to_account(*account).id, c.id_text) << c.id_json;
  }
}

// Two names change on the way: accountCode becomes name and paperMoney becomes paper_money, with
// the values kept.
TEST(ToAccount, CopiesEveryOtherFieldAsItIs) {
  const Result<DxTradeAccount> wire = read_record<DxTradeAccount>(
      json::parse(R"({"id":"9","accountCode":"ACC9","paperMoney":true,"cashType":"MARGIN",
                 "tradeAssetTypes":["STOCK","OPTION"],"currency":"USD"})"));
  ASSERT_TRUE(wire.ok());
  const Account expected{.id = "9",
                         .name = "ACC9",
                         .cash_type = "MARGIN",
                         .trade_asset_types = std::vector<std::string>{"STOCK", "OPTION"},
                         .currency = "USD",
                         .paper_money = true};
  EXPECT_EQ(to_account(*wire), expected);

  // Only the id is given, so the rest must equal a default Account; a conversion that filled in
  // values of its own would fail here.
  const Result<DxTradeAccount> bare = read_record<DxTradeAccount>(json::parse(R"(["1"])"));
  ASSERT_TRUE(bare.ok());
  Account bare_expected;
  bare_expected.id = "1";
  EXPECT_EQ(to_account(*bare), bare_expected);
}

}  // namespace
}  // namespace quorvane
