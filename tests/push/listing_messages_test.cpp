/*
 * Checks a direct reader of order and position lists against the route through a parsed envelope.
 * Each text goes to read_listing_message, which gives a message or nothing. When it gives one,
 * document_reading takes the same text through parse_ws_envelope and decode_push_message, and
 * expect_same_message compares the two results. The table also fixes which texts the direct reader
 * must decline, so neither a reader that declines everything nor one that accepts too much can
 * pass.
 */
#include "dxtrade/push/listing_messages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dxtrade/push/ws_envelope.hpp"

namespace quorvane {
namespace {

// The message the document path makes of the text, or nothing when the text
// is no envelope.
std::optional<PushMessage> document_reading(const std::string& text) {
  auto envelope = parse_ws_envelope(text);
  if (!envelope) {
    return std::nullopt;
  }
  return decode_push_message(std::move(*envelope));
}

// The ASSERT macros return from this helper alone, so a mismatch ends one case and the caller's
// loop goes on. Their order matters: the document must be present before it is dereferenced, and
// the kinds must agree before std::get, which throws on the wrong alternative.
void expect_same_message(const PushMessage& listed, const std::optional<PushMessage>& document,
                         const std::string& name) {
  ASSERT_TRUE(document) << name;
  ASSERT_EQ(listed.index(), document->index()) << name;
  if (const auto* orders = std::get_if<push::Orders>(&listed)) {
    const auto& expected = std::get<push::Orders>(*document);
    EXPECT_EQ(orders->account_id, expected.account_id) << name;
    EXPECT_EQ(orders->orders, expected.orders) << name;
  } else {
    // Whatever is not an order list is taken to be a position list; a third kind would make
    // std::get throw here.
    const auto& positions = std::get<push::Positions>(listed);
    const auto& expected = std::get<push::Positions>(*document);
    EXPECT_EQ(positions.account_id, expected.account_id) << name;
    EXPECT_EQ(positions.positions, expected.positions) << name;
  }
}

// Mixes integers, fractions, a nested object and an exponent: stopPrice 1.5e2 is 150, so both
// routes must agree on the number and not on its spelling.
const std::string kOrder = R"({"account":"DXP-1001","orderId":501001,"orderCode":"O-501001",
  "version":1,"clientOrderId":"gwt-uid-4242-demo","actionCode":"NEW","legCount":1,
  "type":"LIMIT","status":"WORKING","finalStatus":false,"timeInForce":"GTC",
  "orderChainId":501001,"instruments":{"TSLA":{"id":3003}},
  "legs":[{"instrument":"TSLA","positionEffect":"OPENING","price":240.5,"legRatio":1,
           "quantity":10,"filledQuantity":0,"remainingQuantity":10}],
  "quantity":10,"limitPrice":240.5,"createdTime":1765553400000,"stopPrice":1.5e2})";
// Carries the awkward spellings: a negative zero, a capital exponent (1E4 is 10000), a null beside
// numbers in a nested array, and a null member.
const std::string kPosition = R"({"uid":"pos-1","accountId":"DXP-1001",
  "positionKey":{"instrumentId":3001,"positionCode":"AAPL-L1"},"quantity":-0,"cost":18950.0,
  "costBasis":189.5,"openCost":1E4,"marginRate":0.25,"time":1765548000000,
  "takeProfit":{"price":[1, 2.5, null]},"stopLoss":null,"userLogin":"demo"})";

// Both arguments are JSON text pasted in unchecked, so a case can pass broken JSON, and the
// default account carries its own quotes while "null" gives a JSON null. The type follows the
// body, so the list is met before the text says what it lists.
std::string orders(const std::string& body, const std::string& account = R"("DXP-1001")") {
  return R"({"accountId":)" + account + R"(,"body":)" + body + R"(,"type":"ORDERS"})";
}
// Puts the type first and uses a numeric account id, the opposite of orders() on both points.
std::string positions(const std::string& body) {
  return R"({"type":"POSITIONS", "accountId":7, "body":)" + body + "}";
}

// Every text is read either as the document path reads it or not at all;
// `listed` says which, so that the fast reading is shown to be taken.
TEST(ListingMessagesTest, ReadsListsAsTheDocumentPathDoesOrLeavesThemToIt) {
  // Several rows sit on a limit: 18446744073709551615 is the largest unsigned 64-bit integer and
  // 18446744073709551616 is one past it, yet both must be read.
  const struct {
    const char* name;
    std::string text;
    bool listed;
  } cases[] = {
      {"orders", orders("[" + kOrder + "," + kOrder + "]"), true},
      {"empty list", orders("[ ]"), true},
      {"null and numeric account ids", orders("[]", "null"), true},
      {"positions, keys in any order", positions("[" + kPosition + "]"), true},
      {"text with non-ASCII characters",
       orders("[{\"orderId\":\"1\",\"status\":\"Soci\xC3\xA9t\xC3\xA9\"}]"), true},
      {"white space everywhere", " {\n\"body\" : [ {\"orderId\" : 1 } ] ,\t\"type\":\"ORDERS\" } ",
       true},
      {"unsigned beyond 64 bits becomes a float", orders(R"([{"quantity":18446744073709551616}])"),
       true},
      {"kept JSON value, nested and unsorted",
       orders(R"([{"instruments":{"B":[1,{"c":null}],"A":{},"C":-2.5e-3}}])"), true},
      {"repeated key inside a kept JSON value", orders(R"([{"instruments":{"A":1,"A":2}}])"),
       false},
      {"null texts, and ids of every kind of number",
       orders(R"([{"status":null,"orderId":-0,"orderChainId":18446744073709551615},)"
              R"({"orderId":-9223372036854775808,"orderChainId":2.50,"instrument":""},)"
              R"({"orderId":true,"orderChainId":[1,"a"]}])"),
       true},
      {"escape in a value", orders(R"([{"orderId":"a\"b"}])"), false},
      {"number in a text field", orders(R"([{"status":5}])"), false},
      {"misspelt null in a text field", orders(R"([{"status":nul}])"), false},
      {"repeated key in a record", orders(R"([{"orderId":1,"orderId":2}])"), false},
      {"repeated key deep in an unknown member", orders(R"([{"x":{"a":1,"a":2}}])"), false},
      {"repeated envelope key", R"({"type":"ORDERS","body":[],"body":[]})", false},
      {"array-form record", orders(R"([["DXP-1001","1"]])"), false},
      {"array-form envelope", R"(["ORDERS","DXP-1001",[]])", false},
      {"wrong value kind fails the record", orders(R"([{"version":1.5}])"), false},
      {"float where an integer is wanted", positions(R"([{"time":1e3}])"), false},
      {"leading zero", orders(R"([{"quantity":01}])"), false},
      {"trailing comma", orders(R"([{"orderId":1},])"), false},
      {"text after the envelope", orders("[]") + "x", false},
      {"control character in a string", orders("[{\"status\":\"a\tb\"}]"), false},
      {"invalid UTF-8", orders("[{\"status\":\"\xC3\x28\"}]"), false},
      {"another type", R"({"type":"INSTRUMENTS","body":[]})", false},
      {"no body", R"({"type":"ORDERS"})", false},
      {"body is no list", R"({"type":"ORDERS","body":{}})", false},
      {"type is no text", R"({"type":1,"body":[]})", false},
      {"cut short", orders("[" + kOrder).substr(0, 60), false},
  };
  for (const auto& c : cases) {
    const auto listed = read_listing_message(c.text);
    // EXPECT lets the remaining cases run after a failure. For a declined text the absence of a
    // result is the whole check.
    EXPECT_EQ(listed.has_value(), c.listed) << c.name;
    if (listed) {
      expect_same_message(*listed, document_reading(c.text), c.name);
    }
  }
}

}  // namespace
}  // namespace quorvane
