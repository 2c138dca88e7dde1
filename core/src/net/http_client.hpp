#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "broker/result.hpp"
#include "net/header_list.hpp"

namespace quorvane {

enum class HttpMethod { Get, Post, Put, Delete };

// Whether a redirect answer is followed, or is itself the answer: a request
// whose body must reach only the address it was written for (a login with
// its password) refuses them.
enum class Redirects { Follow, Refuse };

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  // Sent in this order after the client's own Host and User-Agent.
  HeaderList headers;
  // Sent with POST and PUT, with its exact size (also when empty); GET and
  // DELETE go without a body.
  std::string body;
  Redirects redirects = Redirects::Follow;
};

struct HttpResponse {
  long status = 0;
  std::string url;     // where the answer came from, after redirects
  HeaderList headers;  // of the final answer, in order
  std::string body;    // decoded when the server compressed it

  // Every value of the named header, in order.
  std::vector<std::string> header_values(std::string_view name) const {
    return quorvane::header_values(headers, name);
  }
};

// Bounds of every exchange, so a server that accepts and never answers
// cannot hold a request forever.
struct HttpSettings {
  // Resolving, connecting and the TLS handshake, together.
  std::chrono::milliseconds connect_timeout{10000};
  // An exchange that moves less than a byte a second for this long is given
  // up (whole seconds: libcurl's measure).
  std::chrono::seconds stall_timeout{30};
};

// One HTTP agent: a single libcurl handle whose connections are reused for
// every request of a session. TLS is always verified against the system
// trust store, or SSL_CERT_FILE / SSL_CERT_DIR when set. The agent keeps no
// cookies of its own. Safe to share between threads (requests take turns).
class HttpClient {
 public:
  static Result<HttpClient> create(const std::string& user_agent,
                                   const HttpSettings& settings = {});

  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  // Any answer the server gave, whatever its status; an exchange that got no
  // answer, or ran past a bound, is an Http error with the client's
  // description, marked unanswered once the request had gone out.
  Result<HttpResponse> send(const HttpRequest& request);

 private:
  struct Impl;
  explicit HttpClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvane
