// Which account a run trades, as the real quorvane-cli against the sandbox
// platform: the account that is made current and checked by the live-account
// guard is the one every request goes to, and the one the summary, the
// journal and the JSON result name. The request log shows where each request
// went.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli_run.hpp"
#include "dxtrade/scenario.hpp"
#include "journal_file.hpp"
#include "sandbox_process.hpp"

namespace quorvane::testing {
namespace {

using json = nlohmann::json;

json platform(const std::function<void(json&)>& change = {}) {
  json dxtrade = sandbox::dxtrade::default_scenario();
  if (change) {
    change(dxtrade);
  }
  return json{{"dxtrade", dxtrade}};
}

CliOptions buy_options(const SandboxProcess& sandbox, std::vector<std::string> extra = {}) {
  CliOptions options;
  options.command = "buy";
  options.arguments = {"AAPL", "1", "--yes"};
  options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
  options.environment = {{"XDG_STATE_HOME", (sandbox.folder() / "state").string()}};
  return options;
}

bool has_line(const ProcessResult& run, const std::string& line) {
  return run.err.find(line + "\n") != std::string::npos;
}

// No order, pre-check, position close or locate went out at all.
void expect_nothing_traded(const std::vector<json>& requests, const std::string& name) {
  for (const char* path : {"/api/orders/single", "/api/prospectiveMetrics/orders/single",
                           "/api/positions/close", "/api/shortlocate/issue"}) {
    EXPECT_TRUE(requests_to(requests, path).empty()) << name << ": " << path;
  }
}

// The switch does not make the target current: connect fails before any
// order, whatever the guard would have said of the account left current.
TEST(AccountChoiceCli, AFailedSwitchEndsTheConnectBeforeAnyOrder) {
  const struct {
    const char* name;
    json switch_fault;
    const char* account;
    const char* failure;
  } cases[] = {
      {"error status",
       {{"status", 500}, {"body", "busy"}},
       "id = \"DXP-1002\"",
       "Connection failed: HTTP error: account DXP-1002 could not be made current: 500 busy"},
      {"error status, live account allowed",
       {{"status", 500}, {"body", "busy"}},
       "id = \"DXL-2001\"\nallow_live = true",
       "Connection failed: HTTP error: account DXL-2001 could not be made current: 500 busy"},
      {"success that switches nothing",
       {{"status", 200}, {"body", "{}"}},
       "id = \"DXP-1002\"",
       "Connection failed: HTTP error: account DXP-1002 could not be made current: 200 {}; the "
       "platform's current account is DXP-1001"},
  };
  for (const auto& c : cases) {
    auto sandbox = SandboxProcess::start(platform([&](json& dxtrade) {
      dxtrade["http_faults"] = {{"account_switch", c.switch_fault}};
    }));
    ASSERT_TRUE(sandbox);
    const ProcessResult run = run_cli(sandbox->base_url(), c.account, buy_options(*sandbox));
    EXPECT_EQ(run.exit_status, 1) << c.name << "\n" << run.err;
    EXPECT_TRUE(has_line(run, c.failure)) << c.name << "\n" << run.err;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_EQ(run.err.find("Buy 1 AAPL"), std::string::npos) << c.name << "\n" << run.err;
    const auto requests = sandbox->request_log();
    EXPECT_EQ(requests_to(requests, "/api/accounts/switch").size(), 1u) << c.name;
    expect_nothing_traded(requests, c.name);
    EXPECT_TRUE(journal_lines(sandbox->folder() / "state").empty()) << c.name;
  }
}

// The ACCOUNTS list already says the target is live: the platform's current
// account is not moved to it, so the next run without an id stays on paper.
TEST(AccountChoiceCli, ALiveTargetIsRefusedBeforeTheSwitch) {
  auto sandbox = SandboxProcess::start(platform());
  ASSERT_TRUE(sandbox);
  const ProcessResult refused =
      run_cli(sandbox->base_url(), "id = \"DXL-2001\"", buy_options(*sandbox));
  EXPECT_EQ(refused.exit_status, 1) << refused.err;
  EXPECT_TRUE(has_line(refused,
                       "Connection failed: live account guard: account DXL-2001 is not a paper "
                       "account (paperMoney=Some(false)). Set allow_live = true to trade on live "
                       "accounts."))
      << refused.err;
  const auto requests = sandbox->request_log();
  EXPECT_TRUE(requests_to(requests, "/api/accounts/switch").empty());
  expect_nothing_traded(requests, "refused");

  const ProcessResult next = run_cli(sandbox->base_url(), "");
  EXPECT_EQ(next.exit_status, 0) << next.err;
  EXPECT_NE(next.out.find("Account:  DXP-1001 (DXP-1001)\nType:     Paper\n"), std::string::npos)
      << next.out;
}

// A configured id the platform does not have: named with the accounts that
// exist, whether the ACCOUNTS list or the switch's 404 tells.
TEST(AccountChoiceCli, AnUnknownAccountIsNamedWithTheAccountsThatExist) {
  const struct {
    const char* name;
    json push_faults;
    std::size_t switches;
    const char* failure;
  } cases[] = {
      {"listed accounts", json::array(), 0,
       "Connection failed: config error: account NOPE-1 is not among the accounts the broker "
       "lists: DXP-1001, DXP-1002, DXL-2001"},
      {"switch answers 404",
       {{{"connections", {1}}, {"omit_accounts", true}}},
       1,
       "Connection failed: config error: account NOPE-1 is not among the accounts the broker "
       "lists (it listed none)"},
  };
  for (const auto& c : cases) {
    auto sandbox = SandboxProcess::start(
        platform([&](json& dxtrade) { dxtrade["push"]["faults"] = c.push_faults; }));
    ASSERT_TRUE(sandbox);
    const ProcessResult run =
        run_cli(sandbox->base_url(), "id = \"NOPE-1\"\nallow_live = true", buy_options(*sandbox));
    EXPECT_EQ(run.exit_status, 1) << c.name << "\n" << run.err;
    EXPECT_TRUE(has_line(run, c.failure)) << c.name << "\n" << run.err;
    const auto requests = sandbox->request_log();
    EXPECT_EQ(requests_to(requests, "/api/accounts/switch").size(), c.switches) << c.name;
    expect_nothing_traded(requests, c.name);
  }
}

// The summary, the JSON result, the journal and the order document name one
// account: the configured one, made current by the switch.
TEST(AccountChoiceCli, EveryOutputNamesTheAccountTheOrderIsSentFor) {
  auto sandbox = SandboxProcess::start(platform());
  ASSERT_TRUE(sandbox);
  const ProcessResult run =
      run_cli(sandbox->base_url(), "id = \"DXP-1002\"", buy_options(*sandbox, {"--json"}));
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_TRUE(has_line(run, "Buy 1 AAPL at market, DAY, account DXP-1002 (Paper)")) << run.err;
  const json document = json::parse(run.out, nullptr, false);
  ASSERT_TRUE(document.is_object()) << run.out;
  EXPECT_EQ(document.at("account"), "DXP-1002");
  const auto journal = journal_lines(sandbox->folder() / "state");
  ASSERT_EQ(journal.size(), 2u);
  for (const json& line : journal) {
    EXPECT_EQ(line.at("account"), "DXP-1002") << line.dump();
  }
  const auto requests = sandbox->request_log();
  for (const char* path : {"/api/prospectiveMetrics/orders/single", "/api/orders/single"}) {
    const auto sent = requests_to(requests, path);
    ASSERT_EQ(sent.size(), 1u) << path;
    EXPECT_EQ(json::parse(sent[0].at("body").get<std::string>()).at("accountId"), "DXP-1002")
        << path;
  }

  // The cancel of that order, in the next run, goes to the same account.
  CliOptions cancel = buy_options(*sandbox, {"--json"});
  cancel.command = "cancel";
  cancel.arguments = {"700001", "--yes", "--json"};
  const ProcessResult cancelled = run_cli(sandbox->base_url(), "id = \"DXP-1002\"", cancel);
  ASSERT_EQ(cancelled.exit_status, 0) << cancelled.err;
  EXPECT_TRUE(
      has_line(cancelled, "Cancel order 700001 (BUY 1 AAPL MARKET), account DXP-1002 (Paper)"))
      << cancelled.err;
  EXPECT_EQ(json::parse(cancelled.out, nullptr, false).value("account", ""), "DXP-1002")
      << cancelled.out;
  const auto cancels = requests_to(sandbox->request_log(), "/api/orders/cancel");
  ASSERT_EQ(cancels.size(), 1u);
  EXPECT_EQ(cancels[0].at("query"), "accountId=DXP-1002&orderChainId=700001");
}

}  // namespace
}  // namespace quorvane::testing
