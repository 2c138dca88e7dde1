/*
 * Checks how records become JSON. Most tests convert a record to a json value and inspect its
 * members; the others pass it through written to compare the final text, which ends in a newline.
 * Together they fix the rules for missing values, numbers that are not finite, embedded raw JSON,
 * enum names and broken UTF-8.
 */
#include "output/record_json_output.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace quorvane {
namespace {

using nlohmann::json;

// Takes a json value, so a record passed here is converted implicitly before it is written.
std::string written(const json& document) {
  std::ostringstream out;
  write_json_document(document, out);
  return out.str();
}

// Every member of a record with nothing known is null, under its record
// field name; the count guards against a member left out.
TEST(RecordJsonOutput, RecordsWithNothingKnownWriteEveryMemberAsNull) {
  struct Case {
    const char* record;
    json document;
    std::size_t members;
  };
  // The counts are written by hand, so adding a member to one of these records means raising its
  // number here.
  const std::vector<Case> cases = {
      {"Order", Order{}, 27},
      {"OrderLeg", OrderLeg{}, 8},
      {"Position", Position{}, 14},
      {"PositionKey", PositionKey{}, 2},
      {"Instrument", Instrument{}, 17},
      {"AccountMetrics", AccountMetrics{}, 12},
      {"SymbolMatch", SymbolMatch{}, 4},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.document.is_object()) << c.record;
    EXPECT_EQ(c.document.size(), c.members) << c.record;
    for (const auto& [key, value] : c.document.items()) {
      EXPECT_TRUE(value.is_null()) << c.record << "." << key;
    }
  }
  // Texts that records always carry stay texts.
  EXPECT_EQ(written(Quote{}), R"({"ask":null,"bid":null,"last":null,"symbol":"","time":null})"
                              "\n");
  // The keys are in alphabetical order because nlohmann::json sorts object members by default,
  // whatever order the record declares them in.
  EXPECT_EQ(written(Account{}),
            R"({"cash_type":null,"currency":null,"id":"","name":null,"paper_money":null,)"
            R"("trade_asset_types":null})"
            "\n");
}

TEST(RecordJsonOutput, NumbersStayNumbersAndThoseNotFiniteBecomeNull) {
  Order order;
  order.orderId = "501001";
  order.version = -3;
  order.quantity = 10;
  order.limitPrice = 240.5;
  order.averagePrice = std::numeric_limits<double>::quiet_NaN();
  order.filledQuantity = std::numeric_limits<double>::infinity();
  order.remainingQuantity = -std::numeric_limits<double>::infinity();
  order.createdTime = 1765553400000;
  order.finalStatus = false;
  OrderLeg leg;
  leg.price = 0.1;
  order.legs = std::vector<OrderLeg>{leg};
  const json document = order;
  EXPECT_EQ(document["orderId"], "501001");
  // Checked as an integer type because a comparison with -3 alone would also accept -3.0.
  EXPECT_TRUE(document["version"].is_number_integer());
  EXPECT_EQ(document["version"], -3);
  EXPECT_TRUE(document["quantity"].is_number());
  EXPECT_EQ(document["limitPrice"], 240.5);
  // This looks at the value before it is written. nlohmann would print a NaN as null anyway, so
  // checking the text could not show that the conversion itself made it null.
  EXPECT_TRUE(document["averagePrice"].is_null());
  EXPECT_TRUE(document["filledQuantity"].is_null());
  EXPECT_TRUE(document["remainingQuantity"].is_null());
  // This value needs more than 32 bits, so a narrower integer on the way would change it.
  EXPECT_EQ(document["createdTime"], 1765553400000);
  EXPECT_EQ(document["finalStatus"], false);
  EXPECT_EQ(document["legs"][0]["price"], 0.1);

  ShortLocate locate;
  locate.offer = ShortLocateOffer{"", 100, std::numeric_limits<double>::quiet_NaN(), 2.0};
  const json locate_document = locate;
  // The rule also holds inside a nested record: the price becomes null while its neighbours keep
  // their numbers.
  EXPECT_TRUE(locate_document["offer"]["price_per_share"].is_null());
  EXPECT_EQ(locate_document["offer"]["total_cost"], 2.0);
  EXPECT_EQ(locate_document["offer"]["quantity"], 100);
}

TEST(RecordJsonOutput, RawJsonMembersAreEmbeddedAsTheJsonTheyHold) {
  Order order;
  order.instruments = RawJson{R"({"TSLA":{"id":3003}})"};
  Position position;
  position.takeProfit = RawJson{"[1,2]"};
  position.stopLoss = RawJson{"not json"};
  position.positionKey = PositionKey{"3001", "AAPL-L1"};
  const json order_document = order;
  // Indexing into the member works only if the text was parsed; embedded as a string, it would
  // have no "TSLA" member.
  EXPECT_EQ(order_document["instruments"]["TSLA"]["id"], 3003);
  const json position_document = position;
  EXPECT_EQ(position_document["takeProfit"], json::array({1, 2}));
  // Kept as text rather than lost.
  EXPECT_EQ(position_document["stopLoss"], "not json");
  EXPECT_EQ(position_document["positionKey"]["positionCode"], "AAPL-L1");
}

TEST(RecordJsonOutput, ShortLocateStatusIsWrittenByName) {
  ShortLocate locate;
  locate.id = "900001";
  locate.symbol = "AAPL";
  locate.requested_quantity = 100;
  // The status comes out as the text "Declined", not as the enum's number, and the offer that was
  // never set is written as null.
  locate.status = ShortLocateStatus::Declined;
  EXPECT_EQ(written(locate), R"({"created_at":"","destination":"","id":"900001","offer":null,)"
                             R"("requested_quantity":100,"status":"Declined","symbol":"AAPL"})"
                             "\n");
}

TEST(RecordJsonOutput, TextsThatAreNotUtf8AreReplacedInsteadOfThrown) {
  SymbolMatch match;
  match.name = std::string("AB\xff\xfe", 4);
  // 0xC3 opens a two-byte character whose second byte is missing.
  match.description = std::string("caf\xc3", 4);  // cut in the middle of a character
  std::string document;
  // nlohmann's default dump throws on invalid UTF-8. The assignment sits inside the macro so that
  // such a throw is reported as a failure here.
  ASSERT_NO_THROW(document = written(std::vector<SymbolMatch>{match}));
  EXPECT_NE(document.find("\"name\":\"AB\xef\xbf\xbd"), std::string::npos) << document;
  EXPECT_NE(document.find("\"description\":\"caf\xef\xbf\xbd\""), std::string::npos) << document;
  // What was written reads back as JSON.
  EXPECT_EQ(json::parse(document).at(0).at("name"), "AB\xef\xbf\xbd\xef\xbf\xbd");
}

}  // namespace
}  // namespace quorvane
