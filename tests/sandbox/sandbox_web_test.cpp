/*
 * Runs the sandbox program as a separate process and checks its web side from outside, over real
 * loopback connections. Nearly every test patches the default scenario, starts its own sandbox on
 * it, and then compares statuses, cookies, bodies or the request log with what it expects. Because
 * each test has its own process, sessions, stored settings and used-up fault counts can't leak
 * from one to the next. Tests that need a session call log_in first and send its cookie and token
 * back by hand, since the HTTP client keeps no cookies itself. Others go below that client with
 * raw bytes or a bare socket, to check exact headers or a connection that breaks.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "dxtrade/scenario.hpp"
#include "process_runner.hpp"
#include "sandbox_process.hpp"
#include "test_clients.hpp"

namespace quorvane::testing {
namespace {

using nlohmann::json;

// Applies the changes as a JSON merge patch: objects merge key by key, a null removes its key, and
// an array replaces the old one whole. A test that passes "credentials" therefore gets just the
// users it lists, while one that passes "http_faults" keeps the rest of the default scenario.
json document_with(const json& changes) {
  json dxtrade = sandbox::dxtrade::default_scenario();
  dxtrade.merge_patch(changes);
  return {{"dxtrade", dxtrade}};
}

// With no argument the patch is an empty object, which leaves the default scenario as it is.
// Callers assert the returned pointer before they use it.
std::unique_ptr<SandboxProcess> start_sandbox(const json& changes = json::object()) {
  return SandboxProcess::start(document_with(changes));
}

// Searching backwards from position 0 can match only at the very start, so a prefix such as
// "DXTFID=" isn't found further along, in another cookie's value or attributes.
bool has_cookie(const TestReply& reply, const std::string& prefix) {
  for (const auto& cookie : reply.all("Set-Cookie")) {
    if (cookie.rfind(prefix, 0) == 0) {
      return true;
    }
  }
  return false;
}

TEST(SandboxWeb, LoginChecksTheScenarioCredentials) {
  auto sandbox = start_sandbox(
      {{"credentials", json::array({{{"username", "demo"}, {"password", "demo"}},
                                    {{"username", "alice"}, {"password", "s3cret"}}})}});
  ASSERT_TRUE(sandbox);
  struct Case {
    const char* username;
    const char* password;
    bool successful;
  };
  // The pairs must match as a whole: "alice" with demo's password fails although both strings
  // occur in the scenario. "Demo" fails too, so user names are case-sensitive.
  const Case cases[] = {{"demo", "demo", true},   {"alice", "s3cret", true},
                        {"alice", "demo", false}, {"Demo", "demo", false},
                        {"demo", "", false},      {"", "", false}};
  for (const auto& c : cases) {
    // A new connection and a new log_in per row mean that no cookie from an earlier success can
    // affect a later refusal.
    TestHttpConnection connection(sandbox->port());
    TestReply login;
    log_in(connection, "", c.username, c.password, &login);
    // A refused login is still answered with 200. The outcome is in loginInfoTO.successful, so a
    // client that looks at the status alone would take a refusal for success.
    EXPECT_EQ(login.status, 200u) << c.username;
    auto body = json::parse(login.body);
    EXPECT_EQ(body["loginInfoTO"]["successful"], c.successful) << c.username << "/" << c.password;
    // The DXTFID cookie must come with success and stay away on refusal, which makes it a second
    // sign of the outcome beside the body.
    EXPECT_EQ(has_cookie(login, "DXTFID="), c.successful) << c.username;
  }
}

TEST(SandboxWeb, SessionCookiesCarryTheirAttributes) {
  auto sandbox = start_sandbox();
  ASSERT_TRUE(sandbox);
  TestHttpConnection connection(sandbox->port());
  TestReply page = connection.request("GET", "/");
  ASSERT_EQ(page.status, 200u);
  EXPECT_EQ(page.all("Content-Type"), std::vector<std::string>{"text/html;charset=UTF-8"});
  // The count is asserted, not just expected, because the next line indexes the list and would
  // read past its end if it were empty.
  ASSERT_EQ(page.all("Set-Cookie").size(), 1u);
  EXPECT_TRUE(page.all("Set-Cookie")[0].ends_with("; Path=/; HttpOnly"));
  TestReply login;
  log_in(connection, "", "demo", "demo", &login);
  auto cookies = login.all("Set-Cookie");
  // The login sets two cookies in a fixed order. The checks below go by index, so swapping them in
  // the server fails this test even if both are still sent.
  ASSERT_EQ(cookies.size(), 2u);
  EXPECT_TRUE(cookies[0].starts_with("JSESSIONID=")) << cookies[0];
  EXPECT_TRUE(cookies[1].starts_with("DXTFID=")) << cookies[1];
  EXPECT_TRUE(cookies[1].ends_with("; Path=/; HttpOnly; SameSite=Lax")) << cookies[1];
}

TEST(SandboxWeb, LoginRefusesBadBodiesAndForeignTokens) {
  auto sandbox = start_sandbox();
  ASSERT_TRUE(sandbox);
  TestHttpConnection connection(sandbox->port());
  // The first body isn't JSON and the second is JSON without a password; both are 400. No token is
  // sent in either request.
  EXPECT_EQ(connection.request("POST", "/api/auth/login", {}, "username=demo").status, 400u);
  EXPECT_EQ(connection.request("POST", "/api/auth/login", {}, R"({"username":"demo"})").status,
            400u);
  // A login may leave the token out, as log_in does, but a token that is present and wrong gets
  // 403 even though the credentials are right.
  EXPECT_EQ(connection
                .request("POST", "/api/auth/login", {{"X-CSRF-Token", "not-the-token"}},
                         R"({"password":"demo","username":"demo"})")
                .status,
            403u);
}

TEST(SandboxWeb, AccountSwitchNeedsSessionTokenAndKnownAccount) {
  auto sandbox = start_sandbox();
  ASSERT_TRUE(sandbox);
  TestHttpConnection connection(sandbox->port());
  WebSession session = log_in(connection);
  // An empty token would make the good rows below identical to the row that expects 403 for an
  // empty token, so the test stops here if none was found.
  ASSERT_FALSE(session.csrf_token.empty());
  struct Case {
    bool with_session;
    std::string token;
    std::string query;
    unsigned status;
  };
  // The second row shows that the query is decoded before the lookup: "DXP%2D1001" becomes
  // "DXP-1001". A missing accountId gets the same 404 as an unknown one. The last row has a good
  // token but no cookie and gets 401, while a good cookie with a bad token gets 403, so the two
  // failures stay distinguishable.
  const Case cases[] = {
      {true, session.csrf_token, "accountId=DXP-1002", 200},
      {true, session.csrf_token, "accountId=DXP%2D1001", 200},
      {true, session.csrf_token, "accountId=NOPE", 404},
      {true, session.csrf_token, "", 404},
      {true, "wrong", "accountId=DXP-1002", 403},
      {true, "", "accountId=DXP-1002", 403},
      {false, session.csrf_token, "accountId=DXP-1002", 401},
  };
  for (const auto& c : cases) {
    // The header is sent for each row, even with an empty value, so the "" row tests an empty
    // token and not an absent header.
    HeaderList headers = {{"X-CSRF-Token", c.token}};
    if (c.with_session) {
      headers.emplace_back("Cookie", session.cookie);
    }
    TestReply reply = connection.request("POST", "/api/accounts/switch?" + c.query, headers);
    EXPECT_EQ(reply.status, c.status) << c.query << " token=" << c.token;
    // The account cookie has to appear exactly when the switch worked; a refused switch that still
    // set it would change the client's account.
    EXPECT_EQ(has_cookie(reply, "DXTACCOUNT="), c.status == 200) << c.query;
  }
}

TEST(SandboxWeb, UnknownPathsAndMethodsAreRefused) {
  auto sandbox = start_sandbox();
  ASSERT_TRUE(sandbox);
  TestHttpConnection connection(sandbox->port());
  struct Case {
    const char* method;
    const char* target;
    unsigned status;
  };
  // A path that isn't served gives 404, while a served path with the wrong method gives 405. The
  // doubled slash in "//api/auth/login" isn't folded into one, so it counts as unknown. The last
  // row asks for the push endpoint with a plain GET, without a WebSocket upgrade, and gets 400.
  const Case cases[] = {
      {"GET", "/api/nothing", 404},         {"GET", "/index.html", 404},
      {"GET", "//api/auth/login", 404},     {"GET", "/api/auth/login", 405},
      {"DELETE", "/api/userSettings", 405}, {"POST", "/", 405},
      {"GET", "/client/connector", 400},
  };
  for (const auto& c : cases) {
    // The rows share one connection, so an error reply must also leave it open: if the server
    // closed it, the next request would throw.
    EXPECT_EQ(connection.request(c.method, c.target).status, c.status)
        << c.method << " " << c.target;
  }
}

TEST(SandboxWeb, BasePathServesOnlyBelowIt) {
  auto sandbox = start_sandbox({{"base_path", "/platform/"}});
  ASSERT_TRUE(sandbox);
  // The scenario gives "/platform/", but the base URL ends without the slash, so callers can
  // append paths that begin with one.
  EXPECT_EQ(sandbox->base_url(),
            "http://127.0.0.1:" + std::to_string(sandbox->port()) + "/platform");
  TestHttpConnection connection(sandbox->port());
  // The start page answers with and without the trailing slash, while the bare root, which lies
  // outside the base path, is 404.
  EXPECT_EQ(connection.request("GET", "/platform").status, 200u);
  EXPECT_EQ(connection.request("GET", "/platform/").status, 200u);
  EXPECT_EQ(connection.request("GET", "/").status, 404u);
  const std::string login = R"({"password":"demo","username":"demo"})";
  EXPECT_EQ(connection.request("POST", "/api/auth/login", {}, login).status, 404u);
  // What follows the base path isn't normalised either: "/platform//api/auth/login" leaves
  // "//api/auth/login", which is no known path.
  EXPECT_EQ(connection.request("POST", "/platform//api/auth/login", {}, login).status, 404u);
  // The base path must end at a segment boundary. A plain prefix test would accept "/platformx" as
  // well.
  EXPECT_EQ(connection.request("POST", "/platformx/api/auth/login", {}, login).status, 404u);
  TestReply reply;
  log_in(connection, "/platform", "demo", "demo", &reply);
  EXPECT_EQ(json::parse(reply.body)["loginInfoTO"]["successful"], true);
}

TEST(SandboxWeb, UserSettingsStoreWhatIsPutOrPosted) {
  auto sandbox = start_sandbox();
  ASSERT_TRUE(sandbox);
  TestHttpConnection connection(sandbox->port());
  WebSession session = log_in(connection);
  HeaderList headers = {{"Content-Type", "application/json; charset=UTF-8"},
                        {"X-CSRF-Token", session.csrf_token},
                        {"Cookie", session.cookie}};
  // The PUT and the POST store different keys, and the POST's reply must hold both. This shows
  // that either method adds to the stored settings and doesn't replace them.
  TestReply put =
      connection.request("PUT", "/api/userSettings", headers,
                         R"({"settings":{"DEFAULT_ORDER_ROUTE_DXP-1002 STOCK":"SMART"}})");
  EXPECT_EQ(put.status, 200u);
  TestReply post =
      connection.request("POST", "/api/userSettings", headers, R"({"settings":{"theme":"dark"}})");
  ASSERT_EQ(post.status, 200u);
  EXPECT_EQ(
      json::parse(post.body),
      json::parse(R"({"settings":{"DEFAULT_ORDER_ROUTE_DXP-1002 STOCK":"SMART","theme":"dark"}})"));
  // A body that is valid JSON but has no "settings" is refused with 400.
  EXPECT_EQ(connection.request("PUT", "/api/userSettings", headers, R"({"other":1})").status, 400u);
  // Index 1 is the token entry of the list built above, so the order of that list matters here.
  headers[1].second = "stale";
  EXPECT_EQ(connection.request("PUT", "/api/userSettings", headers, R"({"settings":{}})").status,
            403u);
}

TEST(SandboxWeb, RequestLogKeepsEveryHeaderAsSent) {
  auto sandbox = start_sandbox();
  ASSERT_TRUE(sandbox);
  // The two bytes C3 A9 are one character in UTF-8, so this text has 12 characters but 13 bytes.
  // The Content-Length below counts bytes and must be changed along with the body.
  const std::string body = "{\"k\":\"caf\xc3\xa9\"}";
  {
    // The request is written by hand because request() adds its own Host header. Here the letter
    // case, the order and the repeated header must reach the sandbox exactly as typed. The replies
    // don't matter; only the log is checked.
    TestHttpConnection connection(sandbox->port());
    connection.raw_request(
        "POST /api/userSettings?a=%20b&c HTTP/1.1\r\n"
        "Host: sandbox\r\n"
        "x-lower: 1\r\n"
        "X-UPPER: two words\r\n"
        "X-Dup: first\r\n"
        "Sec-CH-UA: \"Chromium\";v=\"133\"\r\n"
        "X-Dup: second\r\n"
        "Content-Length: 13\r\n"
        "\r\n" +
        body);
    // Sent on the same connection as the raw request, so that the log's connection field can be
    // compared below.
    connection.request("GET", "/nothing");
  }
  TestHttpConnection other(sandbox->port());
  other.request("GET", "/");
  auto log = sandbox->request_log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0]["method"], "POST");
  EXPECT_EQ(log[0]["path"], "/api/userSettings");
  // Query and target are logged as they arrived: "%20" stays encoded and the "c" without a value
  // is kept.
  EXPECT_EQ(log[0]["query"], "a=%20b&c");
  EXPECT_EQ(log[0]["target"], "/api/userSettings?a=%20b&c");
  EXPECT_EQ(log[0]["body"], body);
  EXPECT_EQ(log[0]["server"], "dxtrade");
  EXPECT_EQ(log[0]["tls"], false);
  // The headers are logged as a list of pairs. A JSON object would lose the order and could hold
  // just one of the two X-Dup entries, which here have another header between them.
  EXPECT_EQ(log[0]["headers"], json::parse(R"([["Host","sandbox"],["x-lower","1"],
      ["X-UPPER","two words"],["X-Dup","first"],["Sec-CH-UA","\"Chromium\";v=\"133\""],
      ["X-Dup","second"],["Content-Length","13"]])"));
  EXPECT_EQ(log[1]["path"], "/nothing");
  // The first two requests shared a connection and the third came over a new one, so the field
  // must be equal for the former and differ for the latter.
  EXPECT_EQ(log[1]["connection"], log[0]["connection"]);
  EXPECT_NE(log[2]["connection"], log[0]["connection"]);
}

TEST(SandboxWeb, HttpFaultsReplaceRepliesForTheirCount) {
  // Two kinds of fault are combined: the login fault replaces the whole reply once, and the start
  // page fault only adds a delay. log_in fetches the start page before it posts, so one call meets
  // both.
  auto sandbox = start_sandbox(
      {{"http_faults",
        {{"login",
          {{"status", 503}, {"body", "down"}, {"content_type", "text/plain"}, {"times", 1}}},
         {"start_page", {{"delay_ms", 300}}}}}});
  ASSERT_TRUE(sandbox);
  TestHttpConnection connection(sandbox->port());
  auto started = std::chrono::steady_clock::now();
  TestReply first;
  log_in(connection, "", "demo", "demo", &first);
  // The time covers the whole log_in, so only the lower bound can be checked; the 300 ms come from
  // the start page, not from the login.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
  EXPECT_EQ(first.status, 503u);
  EXPECT_EQ(first.body, "down");
  EXPECT_EQ(first.all("Content-Type"), std::vector<std::string>{"text/plain"});
  // The 503 stands in for the complete login reply, so the cookies a real login would set must be
  // missing too.
  EXPECT_TRUE(first.all("Set-Cookie").empty());
  TestReply second;
  log_in(connection, "", "demo", "demo", &second);
  // With "times" at 1 the fault is used up by the first login, and the second one gets the normal
  // answer.
  EXPECT_EQ(second.status, 200u);
  EXPECT_EQ(json::parse(second.body)["loginInfoTO"]["successful"], true);
}

TEST(SandboxWeb, RepliesAreGzippedOnlyForClientsThatAcceptIt) {
  // Both settings are tried with the same two requests, so the reply is compressed only when the
  // scenario allows it and the client has asked for it.
  for (bool compress : {true, false}) {
    auto sandbox = start_sandbox({{"compress_replies", compress}});
    ASSERT_TRUE(sandbox);
    TestHttpConnection connection(sandbox->port());
    const std::string login = R"({"password":"demo","username":"demo"})";
    TestReply gzipped = connection.request("POST", "/api/auth/login",
                                           {{"Accept-Encoding", "gzip, deflate, br, zstd"}}, login);
    TestReply plain = connection.request("POST", "/api/auth/login", {}, login);
    EXPECT_EQ(gzipped.all("Content-Encoding"),
              compress ? std::vector<std::string>{"gzip"} : std::vector<std::string>{});
    // A gzip stream begins with the bytes 1F 8B. The test client doesn't decompress, so they are
    // visible at the start of the body.
    EXPECT_EQ(gzipped.body.starts_with("\x1f\x8b"), compress);
    EXPECT_TRUE(plain.all("Content-Encoding").empty());
    EXPECT_EQ(json::parse(plain.body)["loginInfoTO"]["successful"], true);
  }
}

TEST(SandboxWeb, StopsWithStatusZeroOnSigterm) {
  // At once after the ready file, and after traffic with a push connection open.
  for (bool with_traffic : {false, true}) {
    auto sandbox = start_sandbox();
    ASSERT_TRUE(sandbox);
    // Declared outside the branch so that the push connection is still open when stop() is called;
    // the HTTP connection inside the branch has closed by then.
    std::unique_ptr<TestPushClient> push;
    if (with_traffic) {
      TestHttpConnection connection(sandbox->port());
      WebSession session = log_in(connection);
      push = std::make_unique<TestPushClient>(sandbox->port(), connector_target(),
                                              HeaderList{{"Cookie", session.cookie}});
      // Waits for two frames so that the stop meets a push connection already in use. Running into
      // the five second limit isn't an error here.
      push->run_until_frames(2, std::chrono::seconds(5));
    }
    EXPECT_EQ(sandbox->stop(), 0) << with_traffic;
  }
}

TEST(SandboxWeb, BadScenarioEndsWithStatusOneAndItsReason) {
  auto folder = std::filesystem::path(::testing::TempDir()) / "sandbox-bad-scenario";
  std::filesystem::create_directories(folder);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the program below reads it. The credentials key is present, which leaves "colour" as
  // the mistake to report.
  std::ofstream(folder / "scenario.json") << R"({"dxtrade":{"credentials":[],"colour":1}})";
  // The program is run directly because the test needs its exit status and error output, and no
  // sandbox ever comes up to talk to.
  auto result = run_process(QUORVANE_SANDBOX_PATH,
                            {"--scenario", (folder / "scenario.json").string(), "--tws-port", "0"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find("unknown key \"colour\" in the dxtrade scenario"), std::string::npos)
      << result.err;
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quorvane::testing

namespace quorvane::testing {
namespace {

TEST(SandboxWeb, SessionRequestsRefuseStrangersAndBadRequests) {
  auto sandbox = start_sandbox();
  ASSERT_TRUE(sandbox);
  TestHttpConnection connection(sandbox->port());
  WebSession session = log_in(connection);
  struct Case {
    const char* method;
    std::string target;
    std::string body;
    unsigned status;
  };
  // The statuses are those for a signed-in client. Most rows hold one fault in the request or name
  // something unknown; the last two are accepted. For historyToOrders, "from" may be negative but
  // must not lie after "to", and "1e3" isn't taken as a number.
  const Case cases[] = {
      {"POST", "/api/prospectiveMetrics/orders/single", "{}", 400},
      {"POST", "/api/orders/single", R"({"accountId":"DXP-1001","legs":[]})", 400},
      {"POST", "/api/orders/single",
       R"({"accountId":"NOPE","legs":[{"symbol":"AAPL"}],"quantity":1,"orderSide":"BUY",)"
       R"("orderType":"MARKET","timeInForce":"DAY"})",
       404},
      {"DELETE", "/api/orders/cancel?accountId=DXP-1001&orderChainId=999", "", 404},
      {"POST", "/api/positions/close", R"({"positionKey":{"positionCode":"NOPE"}})", 404},
      {"POST", "/api/positions/close", "[]", 400},
      {"GET", "/api/instruments/info?symbol=NOPE", "", 404},
      {"PUT", "/api/instruments/subscribeInstrumentSymbols", R"({"instruments":[1]})", 400},
      {"PUT", "/api/marketdata", R"({"symbolsToAdd":[]})", 400},
      {"POST", "/api/orders/historyToOrders?from=10&to=5", "", 400},
      {"POST", "/api/orders/historyToOrders?from=1e3&to=5000", "", 400},
      {"POST", "/api/shortlocate/issue?accountId=&symbol=ABC&quantity=1", "", 404},
      {"POST", "/api/shortlocate/issue?accountId=DXP-1001&symbol=ABC&quantity=0", "", 400},
      {"POST", "/api/shortlocate/accept?accountId=DXP-1001&shortLocateOrderId=1", "", 404},
      {"POST", "/api/shortlocate/decline?accountId=DXP-1001&locateId=1", "", 404},
      {"GET", "/api/suggest?text=aa", "", 200},
      {"POST", "/api/orders/historyToOrders?from=-5&to=5", "", 200},
  };
  for (const auto& c : cases) {
    // Each row is sent three times: properly signed in, without any headers, and with a wrong
    // token. The last two must give 401 and 403 whatever the row's own status is, so the session
    // and token checks come before the path's own checks. That holds for the GET rows as well.
    const HeaderList signed_in = {{"X-CSRF-Token", session.csrf_token}, {"Cookie", session.cookie}};
    EXPECT_EQ(connection.request(c.method, c.target, signed_in, c.body).status, c.status)
        << c.method << " " << c.target << " " << c.body;
    EXPECT_EQ(connection.request(c.method, c.target, {}, c.body).status, 401u) << c.target;
    EXPECT_EQ(connection
                  .request(c.method, c.target,
                           {{"X-CSRF-Token", "wrong"}, {"Cookie", session.cookie}}, c.body)
                  .status,
              403u)
        << c.target;
  }
}

// What a raw client sees within 300 ms after sending a request: the first
// bytes of the reply, "<reset>", "<closed>" or "<silence>".
std::string first_answer(unsigned short port, const std::string& request) {
  // A bare socket is used because TestHttpConnection throws when a connection is reset and would
  // wait up to ten seconds on a silent one. Here both are ordinary results.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // MSG_NOSIGNAL turns a write to a connection the peer has closed into an error return; without
  // it, SIGPIPE would end the whole test program.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) {
    ::close(fd);
    return "<connect failed>";
  }
  pollfd watched{fd, POLLIN, 0};
  std::string answer = "<silence>";
  // poll also reports a reset or a close as ready, and recv then tells them apart. A result of 0
  // means the 300 ms ran out, and the answer stays "<silence>".
  if (::poll(&watched, 1, 300) == 1) {
    // Twelve bytes hold exactly "HTTP/1.1 401", the version and the status, so a reply can be
    // compared without its headers. There is no room for a terminator, so the string is built from
    // the received length.
    char buffer[12] = {};
    const auto got = ::recv(fd, buffer, sizeof buffer, 0);
    // recv returns 0 for an orderly close and a negative value for an error. errno is read before
    // close(), which could overwrite it.
    answer = got > 0               ? std::string(buffer, static_cast<std::size_t>(got))
             : got == 0            ? "<closed>"
             : errno == ECONNRESET ? "<reset>"
                                   : "<error>";
  }
  ::close(fd);
  return answer;
}

TEST(SandboxWeb, FaultsCanResetTheConnectionOrStaySilent) {
  auto sandbox = start_sandbox({{"http_faults",
                                 {{"suggest", {{"action", "reset"}}},
                                  {"order_history", {{"action", "silence"}}},
                                  {"order_place", {{"action", "reset"}, {"times", 1}}}}}});
  ASSERT_TRUE(sandbox);
  // These requests carry no cookie or token, yet the faults still take effect, so they come before
  // the session check. Without a fault the same request would end in 401.
  const auto request = [](const char* method, const char* target) {
    return std::string(method) + " " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n";
  };
  EXPECT_EQ(first_answer(sandbox->port(), request("GET", "/api/suggest?text=A")), "<reset>");
  EXPECT_EQ(first_answer(sandbox->port(), request("POST", "/api/orders/historyToOrders")),
            "<silence>");
  EXPECT_EQ(first_answer(sandbox->port(), request("POST", "/api/orders/single")), "<reset>");
  // Only the first placement was faulty; the second meets the session check.
  EXPECT_EQ(first_answer(sandbox->port(), request("POST", "/api/orders/single")), "HTTP/1.1 401");
}

}  // namespace
}  // namespace quorvane::testing
