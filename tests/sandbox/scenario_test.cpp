/*
 * Checks how a dxtrade scenario in JSON becomes the parsed scenario, without starting a sandbox
 * process. The good documents show what the parser fills in and how it separates the data sent to
 * clients from its own settings. The bad ones must each fail with an exact message that names the
 * place of the mistake, so rewording a message in the parser means changing it here too.
 */
#include "dxtrade/scenario.hpp"

#include <gtest/gtest.h>

namespace quorvane::sandbox::dxtrade {
namespace {

using nlohmann::json;

TEST(SandboxScenario, DefaultScenarioHasPaperAndLiveAccounts) {
  auto scenario = parse_scenario(default_scenario());
  ASSERT_TRUE(scenario.ok()) << scenario.error().message();
  EXPECT_EQ(scenario->current_account, "DXP-1001");
  // Asserted because the lines below index the accounts up to 2; with a shorter list they would
  // read past its end.
  ASSERT_EQ(scenario->accounts.size(), 3u);
  EXPECT_EQ(scenario->accounts[0].wire.at("paperMoney"), true);
  EXPECT_EQ(scenario->accounts[2].wire.at("paperMoney"), false);
  EXPECT_EQ(scenario->accounts[0].routes.at("STOCK"), "SMART");
  EXPECT_TRUE(scenario->accounts[1].routes.empty());
  // The scenario-only keys stay out of what ACCOUNTS sends.
  EXPECT_FALSE(scenario->accounts[0].wire.contains("orders"));
  // The orders are taken out of the account's wire object and kept in a field of their own, so
  // they must be found here and not there.
  EXPECT_EQ(scenario->accounts[0].orders.size(), 2u);
}

TEST(SandboxScenario, NumericAccountIdIsNamedByItsText) {
  // The credentials are one object here and not a list; both forms are accepted. No
  // current_account is given, so the document's only account becomes the current one.
  auto scenario = parse_scenario(
      json::parse(R"({"credentials":{"username":"u","password":"p"},"accounts":[{"id":42}]})"));
  ASSERT_TRUE(scenario.ok()) << scenario.error().message();
  EXPECT_EQ(scenario->accounts[0].id, "42");
  EXPECT_EQ(scenario->current_account, "42");
  // The id has two forms: the text "42" for lookups and comparison, and the original number 42 in
  // the wire data, so that clients receive the type the scenario used.
  EXPECT_EQ(scenario->accounts[0].wire.at("id"), 42);
}

TEST(SandboxScenario, MistakesAreRefusedWithTheirPlace) {
  struct Case {
    const char* document;
    const char* expected;
  };
  // The first row shows that the credentials key is required; the others give an empty list, which
  // gets past that check and lets the parser reach the mistake under test. Push faults appear once
  // as an object and once as a list, and both are read down to their keys. The numeric rows sit
  // just outside the limits: status 99 lies below the lowest HTTP status, 100, and an interval of
  // 0 isn't positive.
  const Case cases[] = {
      {R"({"accounts":[]})", "scenario: the dxtrade scenario has no credentials"},
      {R"({"credentials":[],"acounts":[]})",
       "scenario: unknown key \"acounts\" in the dxtrade scenario"},
      {R"({"credentials":[],"accounts":[{"paperMoney":true}]})",
       "scenario: an account has no \"id\""},
      {R"({"credentials":[],"accounts":[{"id":"A"},{"id":"A"}]})",
       "scenario: account A is listed twice"},
      {R"({"credentials":[],"accounts":[{"id":"A"}],"current_account":"B"})",
       "scenario: current_account B is not among the accounts"},
      {R"({"credentials":[],"http_faults":{"logon":{"status":500}}})",
       "scenario: unknown endpoint \"logon\" in http_faults"},
      {R"({"credentials":[],"http_faults":{"login":{"status":99}}})",
       "scenario: http_faults.login.status must be an HTTP status"},
      {R"({"credentials":[],"push":{"faults":{"close_mode":"slam"}}})",
       "scenario: push fault close_mode must be \"frame\" or \"drop\""},
      {R"({"credentials":[],"push":{"faults":[{"frames_before":[{"raw_hex":"zz"}]}]}})",
       "scenario: frames_before: \"zz\" is not hex"},
      {R"({"credentials":[],"push":{"heartbeat_interval_ms":0}})",
       "scenario: push.heartbeat_interval_ms must be positive"},
      {R"({"credentials":[],"base_path":"platform"})", "scenario: base_path must start with \"/\""},
      {R"({"credentials":[],"quotes":{}})", "scenario: dxtrade.quotes must be an array"},
      {R"({"credentials":[],"http_faults":{"order_place":{"action":"hang"}}})",
       "scenario: http_faults.order_place.action must be \"reply\", \"reset\" or \"silence\""},
      {R"({"credentials":[],"history":{"after_reply":"later"}})",
       "scenario: history.after_reply must be \"orders\", \"nothing\", \"close\" or \"drop\""},
      {R"({"credentials":[],"history":{"orders_per_push":-1}})",
       "scenario: history.orders_per_push must not be negative"},
      {R"({"credentials":[],"history":{"orders":{}}})",
       "scenario: history.orders must be an array"},
      {R"({"credentials":[],"history":{"pushes":2}})",
       "scenario: unknown key \"pushes\" in history"},
  };
  for (const auto& c : cases) {
    // The parser receives the inner dxtrade object directly, without the "dxtrade" key that wraps
    // it in a scenario file. The rows must be well-formed JSON, since json::parse throws
    // otherwise.
    auto scenario = parse_scenario(json::parse(c.document));
    // Asserted because the next line reads the error, which a document that was accepted doesn't
    // have.
    ASSERT_FALSE(scenario.ok()) << c.document;
    EXPECT_EQ(scenario.error().message(), c.expected) << c.document;
  }
}

}  // namespace
}  // namespace quorvane::sandbox::dxtrade
