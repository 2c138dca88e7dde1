/*
 * Runs the real CLI as a child process against a local sandbox server and judges it from outside,
 * by exit status, standard output, lines of standard error and the sandbox's request log. A test
 * starts a sandbox, often with a changed scenario, passes its URL to run_cli and then reads the
 * log. A session goes start page, login, push connector, account switch, and many checks index the
 * log in that order, so its length is asserted first. A sandbox keeps its current account and log
 * between runs, which matters where a test makes several.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "cli_run.hpp"
#include "dxtrade/scenario.hpp"
#include "sandbox_process.hpp"

namespace quorvane::testing {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// The Chrome version here has to agree with the 133 in the Sec-CH-UA brand list checked on the
// start page request.
constexpr const char* kUserAgent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/133.0.0.0 Safari/537.36";
// Compared as one string, so parameter order and percent-encoding count too: the slash, semicolon
// and equals sign of the content type must be %2F, %3B and %3D, and its space a plus.
constexpr const char* kConnectorQuery =
    "X-Atmosphere-tracking-id=0&X-Atmosphere-Framework=2.3.2-javascript"
    "&X-Atmosphere-Transport=websocket&X-Atmosphere-TrackMessageSize=true"
    "&Content-Type=text%2Fx-gwt-rpc%3B+charset%3DUTF-8&X-atmo-protocol=true"
    "&sessionState=dx-new&guest-mode=false";

// Standard error without the private bus daemon's own start-up notes.
std::vector<std::string> error_lines(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream stream(err);
  for (std::string line; std::getline(stream, line);) {
    if (!line.starts_with("dbus-daemon")) {
      lines.push_back(line);
    }
  }
  return lines;
}

// The whole line must be equal, not just contain the text, so a message with extra words at either
// end does not pass.
bool has_line(const ProcessResult& run, const std::string& line) {
  const auto lines = error_lines(run.err);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Order and repeats are kept, so comparing the result with a list also checks the sequence in
// which the headers were sent.
std::vector<std::string> header_names(const json& request) {
  std::vector<std::string> names;
  for (const auto& header : request.at("headers")) {
    names.push_back(header.at(0).get<std::string>());
  }
  return names;
}

// Gives the first header with exactly this spelling. The marker for a missing one differs from an
// empty string, so a header sent with an empty value can be told from one not sent.
std::string header(const json& request, const std::string& name) {
  for (const auto& entry : request.at("headers")) {
    if (entry.at(0) == name) {
      return entry.at(1).get<std::string>();
    }
  }
  return "<absent>";
}

// "METHOD path" of every request, in order.
std::vector<std::string> request_lines(const std::vector<json>& requests) {
  std::vector<std::string> lines;
  for (const auto& request : requests) {
    lines.push_back(request.at("method").get<std::string>() + " " +
                    request.at("path").get<std::string>());
  }
  return lines;
}

// The account switch sends the same list plus the token header that with_csrf adds, so a change
// here affects the checks of both requests.
const std::vector<std::string> kLoginHeaderNames = {"Host",
                                                    "User-Agent",
                                                    "Content-Type",
                                                    "Accept",
                                                    "Accept-Language",
                                                    "Accept-Encoding",
                                                    "X-Requested-With",
                                                    "Sec-CH-UA",
                                                    "Sec-CH-UA-Mobile",
                                                    "Sec-CH-UA-Platform",
                                                    "Sec-Fetch-Dest",
                                                    "Sec-Fetch-Mode",
                                                    "Sec-Fetch-Site",
                                                    "Origin",
                                                    "Referer",
                                                    "Cookie",
                                                    "Content-Length"};

// The list must contain X-Requested-With: without it, find returns end() and adding one to that is
// undefined. The parameter is a copy, so the shared constant stays unchanged.
std::vector<std::string> with_csrf(std::vector<std::string> names) {
  names.insert(std::find(names.begin(), names.end(), "X-Requested-With") + 1, "X-CSRF-Token");
  return names;
}

// The sandbox's built-in scenario with its DXtrade part changed.
json scenario_with(const std::function<void(json&)>& change) {
  // Changes are made to a local copy, so one case's faults do not leak into the next.
  json dxtrade = sandbox::dxtrade::default_scenario();
  change(dxtrade);
  return {{"dxtrade", dxtrade}};
}

// Each side of the sandbox at its built-in default.
json default_scenario() {
  return json::object();
}

TEST(DxTradeCli, EachReportPrintsTheSandboxAccount) {
  auto sandbox = SandboxProcess::start(default_scenario());
  ASSERT_TRUE(sandbox);
  struct Case {
    std::string command;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"status",
       {"=== Account Status ===", "Account:  DXP-1001", "Type:     Paper", "Currency: USD",
        "Equity:", "101234.50", "Positions: 2", "Orders:    2"}},
      {"positions", {"Symbol", "AAPL", "MSFT", "100.0", "-20.0"}},
      {"orders", {"TSLA", "LIMIT", "240.50", "SELL", "STOP", "-50.0"}},
      {"accounts", {"DXP-1001", "DXP-1002", "DXL-2001"}},
  };
  // All four commands use one sandbox, each with its own login. They can share it because they
  // only read and name the account that is already current.
  for (const auto& c : cases) {
    CliOptions options;
    options.command = c.command;
    const ProcessResult run = run_cli(sandbox->base_url(), "id = \"DXP-1001\"", options);
    ASSERT_EQ(run.exit_status, 0) << c.command << "\n" << run.err;
    EXPECT_TRUE(has_line(run, "Connecting to " + sandbox->base_url() + "...")) << run.err;
    // Searching for pieces of text leaves column widths and spacing free to change.
    for (const auto& text : c.expected) {
      EXPECT_NE(run.out.find(text), std::string::npos) << c.command << ": " << text << "\n"
                                                       << run.out;
    }
  }
}

TEST(DxTradeCli, SessionSendsBrowserHeadersCookiesAndToken) {
  // A token chosen by the test lets the header on the switch be compared exactly.
  auto sandbox = SandboxProcess::start(
      scenario_with([](json& dxtrade) { dxtrade["csrf_token"] = "tok-e2e-1"; }));
  ASSERT_TRUE(sandbox);
  const ProcessResult run = run_cli(sandbox->base_url(), "id = \"DXP-1001\"");
  ASSERT_EQ(run.exit_status, 0) << run.err;

  const auto requests = sandbox->request_log();
  // This must stop the test on failure, since the four references below index the log.
  ASSERT_EQ(request_lines(requests),
            (std::vector<std::string>{"GET /", "POST /api/auth/login", "GET /client/connector",
                                      "POST /api/accounts/switch"}));
  const json& page = requests[0];
  const json& login = requests[1];
  const json& upgrade = requests[2];
  const json& switch_request = requests[3];

  // This is the first request of the session, so the list has no Cookie, and no Origin or Referer
  // either.
  EXPECT_EQ(header_names(page),
            (std::vector<std::string>{
                "Host", "User-Agent", "Accept", "Accept-Language", "Accept-Encoding", "Sec-CH-UA",
                "Sec-CH-UA-Mobile", "Sec-CH-UA-Platform", "Sec-Fetch-Dest", "Sec-Fetch-Mode",
                "Sec-Fetch-Site", "Sec-Fetch-User", "Upgrade-Insecure-Requests"}));
  EXPECT_EQ(header(page, "User-Agent"), kUserAgent);
  EXPECT_EQ(header(page, "Sec-CH-UA"),
            R"("Not(A:Brand";v="99", "Google Chrome";v="133", "Chromium";v="133")");
  EXPECT_EQ(header(page, "Sec-CH-UA-Platform"), R"("Linux")");
  EXPECT_EQ(header(page, "Accept-Encoding"), "gzip, deflate, br, zstd");

  EXPECT_EQ(header_names(login), kLoginHeaderNames);
  // The body is compared as text, with its keys in alphabetical order.
  EXPECT_EQ(login.at("body"), R"({"password":"demo","username":"demo"})");
  EXPECT_EQ(header(login, "Origin"), sandbox->base_url());
  EXPECT_EQ(header(login, "Referer"), sandbox->base_url() + "/");
  // The start page request carried no cookie, so this one can only come from the reply to it.
  EXPECT_TRUE(header(login, "Cookie").starts_with("JSESSIONID=")) << header(login, "Cookie");

  // The WebSocket handshake has a short header list of its own, with no User-Agent and none of the
  // Sec-Fetch headers.
  EXPECT_EQ(header_names(upgrade),
            (std::vector<std::string>{"Host", "Cookie", "Origin", "Connection", "Upgrade",
                                      "Sec-WebSocket-Version", "Sec-WebSocket-Key"}));
  EXPECT_EQ(upgrade.at("query"), kConnectorQuery);
  EXPECT_EQ(header(upgrade, "Host"), "127.0.0.1:" + std::to_string(sandbox->port()));
  EXPECT_EQ(header(upgrade, "Origin"), sandbox->base_url());
  EXPECT_NE(header(upgrade, "Cookie").find("DXTFID="), std::string::npos);
  // The separator shows that at least two cookies were sent, joined in a single header.
  EXPECT_NE(header(upgrade, "Cookie").find("; "), std::string::npos);

  // The token header is expected from the switch on; the login above goes without it.
  EXPECT_EQ(header_names(switch_request), with_csrf(kLoginHeaderNames));
  EXPECT_EQ(switch_request.at("query"), "accountId=DXP-1001");
  EXPECT_EQ(header(switch_request, "X-CSRF-Token"), "tok-e2e-1");
  // The POST has no body but must still state a length of zero.
  EXPECT_EQ(header(switch_request, "Content-Length"), "0");
  EXPECT_EQ(switch_request.at("body"), "");
  // One agent: the page, the login and the switch share a connection.
  EXPECT_EQ(page.at("connection"), login.at("connection"));
  // Sharing is judged by the connection number the sandbox logs with each request. The WebSocket
  // upgrade is left out of the comparison.
  EXPECT_EQ(page.at("connection"), switch_request.at("connection"));
}

TEST(DxTradeCli, TrailingSlashesAreCutFromTheBaseUrl) {
  // A base path makes the cut visible in the log: the page must be requested as /platform, without
  // a slash at the end.
  auto sandbox = SandboxProcess::start(
      scenario_with([](json& dxtrade) { dxtrade["base_path"] = "/platform"; }));
  ASSERT_TRUE(sandbox);
  ASSERT_TRUE(sandbox->base_url().ends_with("/platform")) << sandbox->base_url();
  const ProcessResult run = run_cli(sandbox->base_url() + "///", "id = \"DXP-1001\"");
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const auto requests = sandbox->request_log();
  ASSERT_EQ(request_lines(requests),
            (std::vector<std::string>{"GET /platform", "POST /platform/api/auth/login",
                                      "GET /platform/client/connector",
                                      "POST /platform/api/accounts/switch"}));
  // After all three slashes are cut, the Referer gets exactly one back.
  EXPECT_EQ(header(requests[1], "Referer"), sandbox->base_url() + "/");
  EXPECT_EQ(header(requests[1], "Origin"), sandbox->base_url());
  EXPECT_EQ(header(requests[2], "Origin"), sandbox->base_url());
}

TEST(DxTradeCli, SwitchToAnotherAccountReopensThePushStreamAndSetsTheRoute) {
  // The sandbox starts with DXP-1001 current, so asking for DXP-1002 forces a real change of
  // account and a second push connection.
  auto sandbox = SandboxProcess::start(default_scenario());
  ASSERT_TRUE(sandbox);
  const ProcessResult run = run_cli(sandbox->base_url(), "id = \"DXP-1002\"");
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.out.find("Account:  DXP-1002"), std::string::npos) << run.out;
  // DXP-1001 has two positions, so zero shows that the summary was built from the new account's
  // data, not left over from the first stream.
  EXPECT_NE(run.out.find("Positions: 0"), std::string::npos) << run.out;

  const auto requests = sandbox->request_log();
  ASSERT_EQ(request_lines(requests),
            (std::vector<std::string>{"GET /", "POST /api/auth/login", "GET /client/connector",
                                      "POST /api/accounts/switch", "GET /client/connector",
                                      "PUT /api/userSettings"}));
  EXPECT_EQ(requests[3].at("query"), "accountId=DXP-1002");
  // The reopened stream must carry the cookie set by the switch reply.
  EXPECT_NE(header(requests[4], "Cookie").find("DXTACCOUNT=DXP-1002"), std::string::npos);
  // Each handshake needs a key of its own; reusing the first one would fail here.
  EXPECT_NE(header(requests[2], "Sec-WebSocket-Key"), header(requests[4], "Sec-WebSocket-Key"));
  const json& settings = requests[5];
  EXPECT_EQ(header_names(settings),
            (std::vector<std::string>{"Host", "User-Agent", "Content-Type", "X-CSRF-Token",
                                      "Cookie", "Content-Length"}));
  // The setting's name contains the account id, a space and STOCK. DXP-1001 already has a route,
  // which is why runs for it log no such request.
  EXPECT_EQ(settings.at("body"), R"({"settings":{"DEFAULT_ORDER_ROUTE_DXP-1002 STOCK":"SMART"}})");
}

TEST(DxTradeCli, AccountQueryValueIsPercentEncoded) {
  auto sandbox = SandboxProcess::start(scenario_with([](json& dxtrade) {
    // The id and the code are renamed together so that the list, the switch and the printed
    // summary agree on one name.
    dxtrade["accounts"][1]["id"] = "DX P/1002";
    dxtrade["accounts"][1]["accountCode"] = "DX P/1002";
  }));
  ASSERT_TRUE(sandbox);
  const ProcessResult run = run_cli(sandbox->base_url(), "id = \"DX P/1002\"");
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const auto requests = sandbox->request_log();
  ASSERT_GE(requests.size(), 4u);
  // The space must become %20, not a plus, and the slash %2F.
  EXPECT_EQ(requests[3].at("query"), "accountId=DX%20P%2F1002");
  EXPECT_NE(run.out.find("Account:  DX P/1002"), std::string::npos) << run.out;
}

// The guard lets an account through when it is known to be paper or when allow_live is set. An
// unknown type is refused just as a live one is: paperMoney=None fails like Some(false).
TEST(DxTradeCli, LiveAccountGuard) {
  struct Case {
    std::string name;
    bool no_current_account;
    std::string account_toml;
    std::optional<std::string> failure;
  };
  const std::vector<Case> cases = {
      {"live account refused", false, "id = \"DXL-2001\"",
       "Connection failed: live account guard: account DXL-2001 is not a paper account "
       "(paperMoney=Some(false)). Set allow_live = true to trade on live accounts."},
      {"live account allowed", false, "id = \"DXL-2001\"\nallow_live = true", std::nullopt},
      {"no account anywhere", true, "",
       "Connection failed: live account guard: account unknown is not a paper account "
       "(paperMoney=None). Set allow_live = true to trade on live accounts."},
  };
  for (const auto& c : cases) {
    auto sandbox = SandboxProcess::start(scenario_with([&](json& dxtrade) {
      // With no current account and no id in the config, there is nothing to fall back on, and the
      // account is reported as unknown.
      if (c.no_current_account) {
        dxtrade["current_account"] = nullptr;
      }
    }));
    ASSERT_TRUE(sandbox);
    const ProcessResult run = run_cli(sandbox->base_url(), c.account_toml);
    if (c.failure) {
      EXPECT_EQ(run.exit_status, 1) << c.name;
      EXPECT_TRUE(has_line(run, *c.failure)) << c.name << "\n" << run.err;
      EXPECT_EQ(run.out, "") << c.name;
    } else {
      EXPECT_EQ(run.exit_status, 0) << c.name << "\n" << run.err;
      EXPECT_NE(run.out.find("Type:     Live"), std::string::npos) << c.name << "\n" << run.out;
    }
    // Without a target the program must not send a switch at all, rather than one with an empty
    // id.
    if (c.no_current_account) {
      for (const auto& line : request_lines(sandbox->request_log())) {
        EXPECT_NE(line, "POST /api/accounts/switch") << c.name;
      }
    }
  }
}

TEST(DxTradeCli, StockRouteFallsBackFromPutToPost) {
  struct Case {
    std::string name;
    json faults;
    bool warned;
  };
  // In the first case POST is left to succeed, so the fallback works silently. In the second it
  // answers 500 and the user has to be told.
  const std::vector<Case> cases = {
      {"put refused", {{"user_settings_put", {{"status", 405}}}}, false},
      {"both refused",
       {{"user_settings_put", {{"status", 405}}},
        {"user_settings_post", {{"status", 500}, {"body", "{\"error\":\"no\"}"}}}},
       true},
  };
  for (const auto& c : cases) {
    auto sandbox = SandboxProcess::start(
        scenario_with([&](json& dxtrade) { dxtrade["http_faults"] = c.faults; }));
    ASSERT_TRUE(sandbox);
    CliOptions options;
    options.environment = {{"QUORVANE_DEBUG", "1"}};
    const ProcessResult run = run_cli(sandbox->base_url(), "id = \"DXP-1002\"", options);
    // Failing to set the route does not fail the connect: even with both methods refused the exit
    // status stays 0.
    ASSERT_EQ(run.exit_status, 0) << c.name << "\n" << run.err;
    const std::string settings_url = sandbox->base_url() + "/api/userSettings";
    EXPECT_TRUE(has_line(run, "[connect] default_stock_route=None")) << run.err;
    EXPECT_TRUE(has_line(
        run, "[connect] Setting missing stock route: PUT " + settings_url +
                 " body={\"settings\":{\"DEFAULT_ORDER_ROUTE_DXP-1002 STOCK\":\"SMART\"}}"))
        << run.err;
    // The faulty reply has no body, so the line ends with a colon and a space, and that trailing
    // space is part of the match.
    EXPECT_TRUE(has_line(run,
                         "[connect] userSettings PUT failed (will retry with POST): HTTP "
                         "error: HTTP 405 from " +
                             settings_url + ": "))
        << run.err;
    const auto lines = request_lines(sandbox->request_log());
    // Keeps the step back by two from the end within the list.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"PUT /api/userSettings", "POST /api/userSettings"}))
        << c.name;
    const std::string warning =
        "[connect] WARNING: Could not set default stock route: HTTP error: HTTP 500 from " +
        sandbox->base_url() + "/api/userSettings: {\"error\":\"no\"}. Orders may be rejected.";
    const std::string advice =
        "[connect] Set the default STOCK route to SMART in the Zeroduri web UI to fix this.";
    // Comparing with the flag checks both directions: the warning appears when both methods fail
    // and is absent when POST succeeds.
    EXPECT_EQ(has_line(run, warning), c.warned) << c.name << "\n" << run.err;
    EXPECT_EQ(has_line(run, advice), c.warned) << c.name << "\n" << run.err;
  }
}

TEST(DxTradeCli, HttpsAndWssTrustTheTestCaThroughSslCertFile) {
  auto sandbox = SandboxProcess::start(default_scenario(), SandboxProcess::Transport::Tls);
  ASSERT_TRUE(sandbox);
  ASSERT_TRUE(sandbox->base_url().starts_with("https://")) << sandbox->base_url();
  // Connecting by address and by name checks that the certificate is accepted for both.
  const std::string by_name = "https://localhost:" + std::to_string(sandbox->port());
  for (const auto& base_url : {sandbox->base_url(), by_name}) {
    CliOptions options;
    options.environment = {{"SSL_CERT_FILE", sandbox->ca_file().string()}};
    const ProcessResult run = run_cli(base_url, "id = \"DXP-1001\"", options);
    ASSERT_EQ(run.exit_status, 0) << base_url << "\n" << run.err;
    EXPECT_NE(run.out.find("Account:  DXP-1001"), std::string::npos);
  }
  const auto requests = sandbox->request_log();
  // An empty log would let the loop below pass without checking anything.
  ASSERT_FALSE(requests.empty());
  for (const auto& request : requests) {
    EXPECT_EQ(request.at("tls"), true);
  }

  // Without the CA the certificate is not trusted and nothing is sent.
  const std::size_t before = requests.size();
  CliOptions untrusted;
  // Both variables are removed, not just left alone, so a setting in the shell that runs the tests
  // cannot supply the CA.
  untrusted.environment = {{"SSL_CERT_FILE", std::nullopt}, {"SSL_CERT_DIR", std::nullopt}};
  const ProcessResult refused = run_cli(sandbox->base_url(), "id = \"DXP-1001\"", untrusted);
  EXPECT_EQ(refused.exit_status, 1);
  const auto lines = error_lines(refused.err);
  ASSERT_FALSE(lines.empty());
  // The failure is the last line once the bus daemon's notes are filtered out; its exact wording
  // after the prefix is left open.
  EXPECT_TRUE(lines.back().starts_with("Connection failed: HTTP error: ")) << refused.err;
  EXPECT_NE(lines.back().find("certificate"), std::string::npos) << refused.err;
  // The log has not grown: the TLS handshake failed before an HTTP request could be made.
  EXPECT_EQ(sandbox->request_log().size(), before);
}

TEST(DxTradeCli, PlainHttpToAnotherHostIsRefusedBeforeAnyRequest) {
  // One has plain http to a remote host, one has no scheme, and one has a loopback host but a
  // scheme that is not http. All three get the same refusal.
  for (const std::string base_url : {"http://192.0.2.1:9", "192.0.2.1:9", "ftp://127.0.0.1:9"}) {
    const ProcessResult run = run_cli(base_url, "id = \"DXP-1001\"");
    EXPECT_EQ(run.exit_status, 1) << base_url;
    const auto lines = error_lines(run.err);
    ASSERT_FALSE(lines.empty()) << base_url;
    EXPECT_EQ(lines.back(), "Connection failed: config error: base_url " + base_url +
                                " would send the password unencrypted; use an https:// address "
                                "(plain http:// is accepted only for a loopback host such as "
                                "127.0.0.1 or localhost)");
    // A run that tried to connect could wait much longer for an answer, so a quick end supports
    // that the URL was refused first.
    EXPECT_LT(run.elapsed, 10s);
  }
}

TEST(DxTradeCli, FailingServerStepsGiveTheirErrors) {
  struct Case {
    std::string name;
    json change;  // merged into the scenario's "dxtrade" member
    std::string account_toml;
    int exit_status;
    std::string expected_line;  // "{url}" stands for the sandbox URL
  };
  // In the two early-close cases the first connection ends at 50 ms while ACCOUNTS is held back to
  // 400 ms, so the run can pass the guard only by getting the list on a later connection. Limiting
  // a fault to connection 1 leaves that later one working. Rows with status 0 expect just the
  // Connecting line, and their real proof is the account in the output, checked in the loop.
  const std::vector<Case> cases = {
      {"start page fails",
       {{"http_faults", {{"start_page", {{"status", 503}, {"body", "down"}}}}}},
       "id = \"DXP-1001\"",
       1,
       "Connection failed: HTTP error: HTTP 503 from {url}/: down"},
      {"login fails",
       {{"http_faults", {{"login", {{"status", 500}, {"body", "{\"error\":\"down\"}"}}}}}},
       "id = \"DXP-1001\"",
       1,
       "Connection failed: HTTP error: HTTP 500 from {url}/api/auth/login: {\"error\":\"down\"}"},
      {"login refused",
       {{"credentials", {{{"username", "demo"}, {"password", "other"}}}}},
       "id = \"DXP-1001\"",
       1,
       "Connection failed: login failed: Login failed: "
       "{\"loginInfoTO\":{\"errorCode\":\"INVALID_CREDENTIALS\",\"successful\":false}}"},
      {"upgrade refused",
       {{"http_faults", {{"push_connector", {{"status", 403}, {"body", "no"}}}}}},
       "id = \"DXP-1001\"",
       1,
       "Connection failed: WebSocket error: HTTP error: 403 Forbidden"},
      {"switch refused",
       {{"http_faults", {{"account_switch", {{"status", 500}, {"body", "busy"}}}}}},
       "id = \"DXP-1001\"",
       1,
       "Connection failed: HTTP error: account DXP-1001 could not be made current: 500 busy"},
      {"no ACCOUNTS message",
       {{"push", {{"faults", {{{"omit_accounts", true}}}}}}},
       "id = \"DXP-1001\"",
       1,
       "Connection failed: live account guard: account unknown is not a paper account "
       "(paperMoney=None). Set allow_live = true to trade on live accounts."},
      {"first push connection closed early",
       {{"push",
         {{"faults",
           {{{"connections", {1}}, {"close_after_ms", 50}, {"delays_ms", {{"ACCOUNTS", 400}}}}}}}}},
       "id = \"DXP-1001\"",
       0,
       "Connecting to {url}..."},
      {"first push connection dropped",
       {{"push",
         {{"faults",
           {{{"connections", {1}},
             {"close_after_ms", 50},
             {"close_mode", "drop"},
             {"delays_ms", {{"ACCOUNTS", 400}}}}}}}}},
       "id = \"DXP-1001\"",
       0,
       "Connecting to {url}..."},
      {"garbage frames",
       {{"push",
         {{"faults",
           {{{"frames_before",
              {"garbage", "12|{not json", json{{"binary_hex", "00ff"}}, "|||"}}}}}}}},
       "id = \"DXP-1001\"",
       0,
       "Connecting to {url}..."},
      {"protocol violation on the first connection",
       {{"push",
         {{"faults", {{{"connections", {1}}, {"frames_before", {json{{"raw_hex", "ffff"}}}}}}}}}},
       "id = \"DXP-1001\"",
       0,
       "Connecting to {url}..."},
  };
  for (const auto& c : cases) {
    // update replaces top-level members whole: a case that gives "push" drops the built-in push
    // settings rather than merging with them, and one that gives "credentials" leaves the demo
    // login invalid.
    auto sandbox =
        SandboxProcess::start(scenario_with([&](json& dxtrade) { dxtrade.update(c.change); }));
    ASSERT_TRUE(sandbox);
    const ProcessResult run = run_cli(sandbox->base_url(), c.account_toml);
    // Checked first, because the exit status of a run killed at its time limit says nothing about
    // the case.
    ASSERT_FALSE(run.timed_out) << c.name << " hung";
    EXPECT_EQ(run.exit_status, c.exit_status) << c.name << "\n" << run.err;
    std::string expected = c.expected_line;
    // One replacement is enough, as no expected line holds the mark twice; 5 is the length of the
    // mark.
    if (const auto at = expected.find("{url}"); at != std::string::npos) {
      expected.replace(at, 5, sandbox->base_url());
    }
    EXPECT_TRUE(has_line(run, expected)) << c.name << "\nexpected: " << expected << "\n" << run.err;
    if (c.name == "switch refused") {
      // The platform's answer is always written too, ahead of the failure.
      EXPECT_TRUE(has_line(run, "[auth] switch_account got 500 for account DXP-1001: busy"))
          << run.err;
    }
    // Recovering from a fault means more than exit status 0: the summary must name the right
    // account.
    if (c.exit_status == 0) {
      EXPECT_NE(run.out.find("Account:  DXP-1001"), std::string::npos) << c.name << "\n" << run.out;
    }
    // Two collection windows, the switch wait and start-up, with room to spare.
    EXPECT_LT(run.elapsed, 10s) << c.name;
  }
}

// A few runs keep the real waits: 3 s after ACCOUNTS, 2 s after the switch,
// and 3 s more after reopening the stream for another account.
TEST(DxTradeCli, RealDelaysBoundTheRun) {
  // Both runs share this sandbox, so their order matters. DXP-1001 is current at the start and
  // needs no second stream; run after DXP-1002, it would have to be switched back and would take
  // the longer path.
  auto sandbox = SandboxProcess::start(default_scenario());
  ASSERT_TRUE(sandbox);
  struct Case {
    std::string account;
    // The least time a run can take: 3 + 2 = 5 s without reopening the stream, 3 + 2 + 3 = 8 s
    // with it.
    std::chrono::milliseconds floor;
  };
  for (const Case& c : {Case{"DXP-1001", 5000ms}, Case{"DXP-1002", 8000ms}}) {
    CliOptions options;
    // At the usual scale of 0.05 the 5 s of waiting would shrink to 250 ms.
    options.delay_scale = 1;
    const ProcessResult run = run_cli(sandbox->base_url(), "id = \"" + c.account + "\"", options);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.out.find("Account:  " + c.account), std::string::npos);
    EXPECT_GE(run.elapsed, c.floor) << c.account;
    // The 4 s of slack cover start-up, giving limits of 9 s and 12 s. A run that waits well beyond
    // its protocol delays fails here.
    EXPECT_LT(run.elapsed, c.floor + 4000ms) << c.account;
  }
}

}  // namespace
}  // namespace quorvane::testing
