#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::sandbox {

// One request as it arrived, independent of the HTTP library: headers keep
// their order and their names as the client spelt them.
struct HttpRequest {
  std::string method;
  std::string target;
  std::string path;
  std::string query;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
  // The percent-decoded value of the first query parameter of that name.
  std::optional<std::string> query_value(std::string_view name) const;
  // Name to value of every pair in the Cookie headers; a later pair wins.
  std::map<std::string, std::string> cookies() const;
};

struct HttpReply {
  // Write the reply; or reset the connection without one; or never answer
  // and keep the connection until the client goes.
  enum class Delivery { Write, Reset, Silence };

  unsigned status = 200;
  std::string content_type = "application/json;charset=UTF-8";
  std::string body;
  std::vector<std::string> set_cookies;
  // A Location header, when not empty.
  std::string location;
  long delay_ms = 0;  // waited before the reply is written
  Delivery delivery = Delivery::Write;
  // Run once the reply is written: what the platform pushes in answer.
  std::function<void()> after_written;
};

HttpReply json_reply(unsigned status, std::string body);

// Splits "path?query" into its two parts.
std::pair<std::string, std::string> split_target(std::string_view target);

std::string percent_decode(std::string_view text);

}  // namespace quorvane::sandbox
