#include "ibkr/order_mapping.hpp"

#include <gtest/gtest.h>

namespace quorvane::ibkr {
namespace {

TEST(IbkrOrderMappingTest, VocabularyTables) {
  const struct {
    std::string (*map)(std::string_view);
    const char* tws;
    const char* domain;
  } cases[] = {
      {order_type_from_tws, "MKT", "MARKET"},
      {order_type_from_tws, "LMT", "LIMIT"},
      {order_type_from_tws, "STP", "STOP"},
      {order_type_from_tws, "STP LMT", "STOP_LIMIT"},
      {order_type_from_tws, "TRAIL", "TRAIL"},
      {order_status_from_tws, "ApiPending", "PENDING"},
      {order_status_from_tws, "PendingSubmit", "PENDING"},
      {order_status_from_tws, "PreSubmitted", "PENDING"},
      {order_status_from_tws, "Submitted", "WORKING"},
      {order_status_from_tws, "Filled", "FILLED"},
      {order_status_from_tws, "Cancelled", "CANCELLED"},
      {order_status_from_tws, "ApiCancelled", "CANCELLED"},
      {order_status_from_tws, "Inactive", "REJECTED"},
      {order_status_from_tws, "PendingCancel", "PENDINGCANCEL"},
      {order_status_from_tws, "submitted", "SUBMITTED"},  // exact, case-sensitive table
      {order_status_from_tws, "gel\xC3\xB6scht", "GEL\xC3\x96SCHT"},
      {time_in_force_from_tws, "GTC", "GTC"},
      {time_in_force_from_tws, "IOC", "IOC"},
      {time_in_force_from_tws, "GTD", "GTD"},
      {time_in_force_from_tws, "OPG", "DAY"},
      {time_in_force_from_tws, "DAY", "DAY"},
      {side_from_tws, "BUY", "BUY"},
      {side_from_tws, "SELL", "SELL"},
      {side_from_tws, "SSHORT", "SELL"},
      {side_from_tws, "SLONG", "SELL"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.map(c.tws), c.domain) << c.tws;
  }
}

tws::OpenOrder limit_order() {
  tws::OpenOrder open;
  open.orderId = 42;
  open.contract.symbol = "AAPL";
  open.order.action = "BUY";
  open.order.orderType = "LMT";
  open.order.tif = "GTC";
  open.order.totalQuantity = 100;
  open.order.lmtPrice = 150.25;
  open.order.account = "DU123";
  open.orderState.status = "PreSubmitted";
  return open;
}

TEST(IbkrOrderMappingTest, BuildsFromOpenOrderAlone) {
  const Order order = build_order(limit_order(), nullptr);
  Order expected;
  expected.account = "DU123";
  expected.orderId = "42";
  expected.orderChainId = "42";
  expected.type = "LIMIT";
  expected.instrument = "AAPL";
  expected.status = "PENDING";
  expected.side = "BUY";
  expected.tif = "GTC";
  expected.timeInForce = "GTC";
  expected.quantity = 100;
  expected.limitPrice = 150.25;
  EXPECT_EQ(order, expected);
}

TEST(IbkrOrderMappingTest, StatusRecordWinsAndZeroAveragePriceStaysAbsent) {
  tws::OrderStatus status;
  status.orderId = 42;
  status.status = "Submitted";
  status.filled = 0;
  status.remaining = 100;
  status.avgFillPrice = 0;
  Order order = build_order(limit_order(), &status);
  EXPECT_EQ(order.status, "WORKING");
  EXPECT_EQ(order.filledQuantity, 0.0);
  EXPECT_EQ(order.remainingQuantity, 100.0);
  EXPECT_FALSE(order.averagePrice.has_value());
  EXPECT_FALSE(order.legs.has_value());

  status.status = "Filled";
  status.filled = 100;
  status.remaining = 0;
  status.avgFillPrice = 150.1;
  order = build_order(limit_order(), &status);
  EXPECT_EQ(order.status, "FILLED");
  EXPECT_EQ(order.averagePrice, 150.1);
}

TEST(IbkrOrderMappingTest, MarketOrderHasNoLimitPrice) {
  tws::OpenOrder open = limit_order();
  open.order.orderType = "MKT";
  open.order.lmtPrice.reset();
  open.order.action = "SSHORT";
  const Order order = build_order(open, nullptr);
  EXPECT_EQ(order.type, "MARKET");
  EXPECT_EQ(order.side, "SELL");
  EXPECT_FALSE(order.limitPrice.has_value());
}

}  // namespace
}  // namespace quorvane::ibkr
