#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::testing {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct TestReply {
  unsigned status = 0;
  HeaderList headers;
  std::string body;

  std::vector<std::string> all(const std::string& name) const;
};

// A keep-alive HTTP/1.1 connection to the sandbox on 127.0.0.1 that sends
// exactly the headers it is given, in that order (plus Host first and
// Content-Length when there is a body). With a CA file it speaks TLS and
// verifies the server as "localhost".
class TestHttpConnection {
 public:
  explicit TestHttpConnection(unsigned short port, std::optional<std::filesystem::path> ca = {});
  ~TestHttpConnection();

  TestReply request(const std::string& method, const std::string& target,
                    const HeaderList& headers = {}, const std::string& body = {});
  // Sends the bytes as they are (a whole request) and reads the reply.
  TestReply raw_request(const std::string& bytes);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

struct TestFrame {
  bool text = true;
  std::string data;
};

// A WebSocket client for the push connector. Frames are collected in the
// background of run_for, so nothing that arrives is lost between calls.
class TestPushClient {
 public:
  TestPushClient(unsigned short port, const std::string& target, const HeaderList& headers,
                 std::optional<std::filesystem::path> ca = {});
  ~TestPushClient();

  // 101 when upgraded, else the refusing status.
  unsigned upgrade_status() const;
  void run_for(std::chrono::milliseconds duration);
  // Runs until at least count text frames arrived, or the connection closed,
  // or the time is up.
  void run_until_frames(std::size_t count, std::chrono::milliseconds limit);
  const std::vector<TestFrame>& frames() const;
  bool closed() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The push connector query a DXtrade web client sends.
std::string connector_target(const std::string& base_path = "");

}  // namespace quorvane::testing

namespace quorvane::testing {

// What a logged-in web client holds: the page's CSRF token and the Cookie
// header value built from every cookie the sandbox set.
struct WebSession {
  std::string csrf_token;
  std::string cookie;
};

// GET the start page and POST the login the way the web client does; the
// login reply is kept for inspection.
WebSession log_in(TestHttpConnection& connection, const std::string& base_path = "",
                  const std::string& username = "demo", const std::string& password = "demo",
                  TestReply* login_reply = nullptr);

// Folds the reply's Set-Cookie headers into a Cookie header value.
std::string merge_cookies(const std::string& cookie, const TestReply& reply);

// The messages of one frame written "len|message" with len in UTF-16 code
// units; empty when the frame does not cut cleanly that way.
std::optional<std::vector<std::string>> cut_length_prefixed(const std::string& frame);

}  // namespace quorvane::testing
