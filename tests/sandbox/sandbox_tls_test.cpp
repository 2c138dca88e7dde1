/*
 * Checks the sandbox with TLS on, using the CA certificate that it writes into its folder at
 * start. One test logs in and opens the push connection with clients that are given that file; the
 * other runs the curl program with and without it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "dxtrade/scenario.hpp"
#include "process_runner.hpp"
#include "sandbox_process.hpp"
#include "test_clients.hpp"

namespace quorvane::testing {
namespace {

using namespace std::chrono_literals;

std::unique_ptr<SandboxProcess> start_tls_sandbox() {
  return SandboxProcess::start({{"dxtrade", sandbox::dxtrade::default_scenario()}},
                               SandboxProcess::Transport::Tls);
}

TEST(SandboxTls, HttpsAndWssVerifyAgainstTheWrittenCa) {
  auto sandbox = start_tls_sandbox();
  ASSERT_TRUE(sandbox);
  EXPECT_EQ(sandbox->base_url(), "https://127.0.0.1:" + std::to_string(sandbox->port()));
  TestHttpConnection connection(sandbox->port(), sandbox->ca_file());
  TestReply login;
  WebSession session = log_in(connection, "", "demo", "demo", &login);
  EXPECT_EQ(nlohmann::json::parse(login.body)["loginInfoTO"]["successful"], true);
  // Over TLS the login cookies must be marked Secure, so that browsers don't send them over plain
  // HTTP.
  for (const auto& cookie : login.all("Set-Cookie")) {
    EXPECT_NE(cookie.find("; Secure"), std::string::npos) << cookie;
  }
  TestPushClient push(sandbox->port(), connector_target(), {{"Cookie", session.cookie}},
                      sandbox->ca_file());
  ASSERT_EQ(push.upgrade_status(), 101u);
  push.run_until_frames(2, 5s);
  ASSERT_GE(push.frames().size(), 2u);
  // 60000 is the heartbeat interval of the default scenario, which is used unchanged here.
  EXPECT_TRUE(
      std::regex_match(push.frames()[0].data, std::regex(R"(\d+\|[0-9a-f-]{36}\|60000\|X\|)")));
  // The last request logged is the push upgrade, so this covers the WebSocket side as well.
  EXPECT_EQ(sandbox->request_log().back()["tls"], true);
}

TEST(SandboxTls, CurlTrustsTheSandboxOnlyThroughSslCertFile) {
  auto sandbox = start_tls_sandbox();
  ASSERT_TRUE(sandbox);
  // curl also compares the host with the names in the certificate, so it has to cover both the
  // name and the address.
  for (const char* host : {"localhost", "127.0.0.1"}) {
    std::string url = "https://" + std::string(host) + ":" + std::to_string(sandbox->port()) + "/";
    // The body is thrown away and -w prints the status code, so standard output is just "200"; -sS
    // hides the progress display but keeps error messages.
    std::vector<std::string> arguments = {"-sS", "-o", "/dev/null", "-w", "%{http_code}", url};
    // curl prefers CURL_CA_BUNDLE and SSL_CERT_DIR when they are set.
    auto trusted = run_process("/usr/bin/curl", arguments,
                               {{"SSL_CERT_FILE", sandbox->ca_file().string()},
                                {"CURL_CA_BUNDLE", std::nullopt},
                                {"SSL_CERT_DIR", std::nullopt}});
    EXPECT_EQ(trusted.exit_status, 0) << trusted.err;
    EXPECT_EQ(trusted.out, "200");
    // Same command without the CA file, which proves that the success above came from that file
    // and not from the system's own certificates.
    auto untrusted = run_process("/usr/bin/curl", arguments);
    EXPECT_EQ(untrusted.exit_status, 60) << untrusted.err;  // peer certificate not trusted
  }
}

}  // namespace
}  // namespace quorvane::testing
