/*
 * Builds one BrokerError from each factory listed in the table and compares the whole display
 * text, prefix included, so a changed word shows up here.
 */
#include "broker/broker_error.hpp"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(BrokerErrorTest, DisplayTexts) {
  // The caller passes just the detail and the error kind adds the prefix: config("x") reads
  // "config error: x". The live account guard takes three rows because its flag is optional: true,
  // false and absent print as Some(true), Some(false) and None.
  const struct {
    BrokerError error;
    const char* text;
  } cases[] = {
      {BrokerError::config("x"), "config error: x"},
      {BrokerError::login("bad"), "login failed: bad"},
      {BrokerError::http("500"), "HTTP error: 500"},
      {BrokerError::websocket("closed"), "WebSocket error: closed"},
      {BrokerError::json("eof"), "JSON error: eof"},
      {BrokerError::io("denied"), "IO error: denied"},
      {BrokerError::live_account_guard("U1", true),
       "live account guard: account U1 is not a paper account (paperMoney=Some(true)). Set "
       "allow_live = true to trade on live accounts."},
      {BrokerError::live_account_guard("U2", false),
       "live account guard: account U2 is not a paper account (paperMoney=Some(false)). Set "
       "allow_live = true to trade on live accounts."},
      {BrokerError::live_account_guard("U3", std::nullopt),
       "live account guard: account U3 is not a paper account (paperMoney=None). Set "
       "allow_live = true to trade on live accounts."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.display(), c.text);
  }
}

}  // namespace
}  // namespace quorvane
