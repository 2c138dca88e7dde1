/*
 * Implements the Broker interface with canned answers, so a test double need not spell out
 * operations it does not care about. The operations that return a Result hand back the same
 * configuration error, built by one shared helper. The remaining ones cannot carry an error and
 * give a fixed, harmless answer instead.
 */
#pragma once

// A broker whose every operation fails as unused: a test derives from it and
// overrides only the operations the code under test should call.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "broker/broker.hpp"
#include "broker/broker_error.hpp"

namespace quorvane {

// A call that was not overridden does not fail the test by itself: the caller gets an error
// Result, and the test notices only through what the code under test does with it.
class UnusedBroker : public Broker {
 public:
  Result<std::string> place_order(const std::string&, const std::string&, const std::string&,
                                  double, std::optional<double>, const std::string&,
                                  const std::optional<std::string>&,
                                  const std::optional<std::string>&) override {
    return unused();
  }
  Result<CancelReceipt> request_cancel(const std::string&, const std::string&) override {
    return unused();
  }
  Result<std::string> close_position(const std::string&, const std::string&) override {
    return unused();
  }
  Result<std::vector<SymbolMatch>> search_symbols(const std::string&) override { return unused(); }
  Result<Instrument> instrument_details(const std::string&) override { return unused(); }
  Result<void> switch_account(const std::string&) override { return unused(); }
  Result<void> subscribe_instruments(const std::vector<std::string>&) override { return unused(); }
  Result<std::vector<Position>> fetch_positions() override { return unused(); }
  Result<std::vector<Order>> fetch_open_orders() override { return unused(); }
  std::string broker_name() const override { return "unused"; }
  Result<void> request_order_history(std::int64_t, std::int64_t) override { return unused(); }
  Result<void> request_short_locate(const std::string&, std::int64_t) override { return unused(); }
  Result<void> accept_short_locate(const std::string&) override { return unused(); }
  Result<void> decline_short_locate(const std::string&) override { return unused(); }
  // Does nothing, as there is no connection to close and no Result to report through.
  void disconnect() override {}
  Result<OrderReceipt> submit_order(const OrderTicket&) override { return unused(); }
  Result<OrderPreview> preview_order(const OrderTicket&) override { return unused(); }
  Result<void> check_ticket(const OrderTicket&) const override { return unused(); }
  Result<OrderReceipt> modify_order(const std::string&, const OrderChange&) override {
    return unused();
  }
  // An empty optional means no refusal is reported, whatever the order id.
  std::optional<std::string> order_refusal(const std::string&) const override {
    return std::nullopt;
  }
  std::optional<std::string> trading_account() const override { return "DXP-1001"; }

 protected:
  // Static, so the const operations can use it too, and protected, so a derived broker can return
  // the same error. The BrokerError converts to whichever Result type the operation returns.
  static BrokerError unused() { return BrokerError::config("not used by this test"); }
};

}  // namespace quorvane
