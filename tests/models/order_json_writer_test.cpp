/*
 * Pins the exact text that write_order_json and write_order_leg_json produce from in-memory
 * records. Each test fills an Order or an OrderLeg, calls the writer once, and compares either the
 * whole compact string or chosen pieces of the pretty one. The expected strings spell out member
 * order, nulls and number format, so adding, dropping or moving a written member breaks them.
 */
#include "models/order_json_writer.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace quorvane {
namespace {

// An absent field is written as null rather than left out, so the reader of the text finds the
// same members for an empty order as for a filled one. Absent legs are null too, not an empty
// array.
TEST(WriteOrderJson, EmptyOrderWritesAllTwentyThreeMembersAsNull) {
  EXPECT_EQ(write_order_json(Order{}, JsonLayout::Compact),
            R"({"account":null,"orderId":null,"orderCode":null,"version":null,)"
            R"("clientOrderId":null,"actionCode":null,"legCount":null,"type":null,)"
            R"("instrument":null,"status":null,"finalStatus":null,"side":null,"tif":null,)"
            R"("legs":null,"issueTime":null,"transactionTime":null,"orderChainId":null,)"
            R"("quantity":null,"limitPrice":null,"averagePrice":null,"filledQuantity":null,)"
            R"("remainingQuantity":null,"timeInForce":null})");
}

TEST(WriteOrderJson, FilledOrderKeepsDeclarationOrderAndDropsNonFiniteNumbers) {
  Order order;
  order.account = "ACC \"1\"";
  order.orderId = "77";
  order.version = -3;
  order.type = "LIMIT";
  order.finalStatus = true;
  OrderLeg leg;
  leg.instrument = "AAPL";
  leg.price = 0.1;
  leg.quantity = 100.0;
  // JSON has no spelling for NaN or infinity, so this value and the infinite averagePrice below
  // come out as null, just like an absent field.
  leg.averagePrice = std::numeric_limits<double>::quiet_NaN();
  order.legs = std::vector<OrderLeg>{leg};
  order.quantity = 1e21;
  order.limitPrice = 187.25;
  order.averagePrice = std::numeric_limits<double>::infinity();
  order.filledQuantity = 0.0;
  order.timeInForce = "GTC";
  // Instruments and the three times below are set, yet the expected text has no member for them:
  // the writer leaves these four fields out even when they hold a value.
  order.instruments = RawJson{R"({"AAPL":{}})"};
  order.createdTime = 1;
  order.modifiedTime = 2;
  order.lastFillTime = 3;
  EXPECT_EQ(write_order_json(order, JsonLayout::Compact),
            R"({"account":"ACC \"1\"","orderId":"77","orderCode":null,"version":-3,)"
            R"("clientOrderId":null,"actionCode":null,"legCount":null,"type":"LIMIT",)"
            R"("instrument":null,"status":null,"finalStatus":true,"side":null,"tif":null,)"
            R"("legs":[{"instrument":"AAPL","positionEffect":null,"price":0.1,"legRatio":null,)"
            R"("quantity":100.0,"filledQuantity":null,"remainingQuantity":null,)"
            R"("averagePrice":null}],"issueTime":null,"transactionTime":null,)"
            R"("orderChainId":null,"quantity":1e+21,"limitPrice":187.25,"averagePrice":null,)"
            R"("filledQuantity":0.0,"remainingQuantity":null,"timeInForce":"GTC"})");
}

TEST(WriteOrderJson, PrettyLayoutIndentsNestedLevelsByTwoSpaces) {
  Order order;
  OrderLeg leg;
  leg.legRatio = 1.0;
  order.legs = std::vector<OrderLeg>{leg};
  const std::string pretty = write_order_json(order, JsonLayout::Pretty);
  EXPECT_NE(pretty.find("{\n  \"account\": null,\n  \"orderId\": null,"), std::string::npos);
  EXPECT_NE(pretty.find("  \"legs\": [\n    {\n      \"instrument\": null,\n"
                        "      \"positionEffect\": null,\n      \"price\": null,\n"
                        "      \"legRatio\": 1.0,\n"),
            std::string::npos)
      << pretty;
  // The last 23 characters are the two-space indent, the 13 of the quoted name, the colon and
  // space, null, the newline and the brace. The text therefore ends at the brace, with no newline
  // after it.
  EXPECT_EQ(pretty.substr(pretty.size() - 23), "  \"timeInForce\": null\n}");
}

TEST(WriteOrderLegJson, WritesEightMembersInOrder) {
  const OrderLeg leg{.instrument = "MSFT",
                     .positionEffect = "OPENING",
                     .price = 2.5,
                     .legRatio = 1.0,
                     .quantity = -4.0,
                     .filledQuantity = 1.0,
                     .remainingQuantity = 3.0,
                     .averagePrice = 2.25};
  EXPECT_EQ(write_order_leg_json(leg, JsonLayout::Compact),
            R"({"instrument":"MSFT","positionEffect":"OPENING","price":2.5,"legRatio":1.0,)"
            R"("quantity":-4.0,"filledQuantity":1.0,"remainingQuantity":3.0,"averagePrice":2.25})");
}

}  // namespace
}  // namespace quorvane
