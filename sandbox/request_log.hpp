#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "broker/result.hpp"
#include "http_exchange.hpp"

namespace quorvane::sandbox {

// Every request the sandbox receives, one JSON object per line, for tests to
// read back. The file holds what clients send, passwords and cookies
// included, so it is created readable by its owner only.
class RequestLog {
 public:
  static Result<std::shared_ptr<RequestLog>> open(const std::string& path);
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  // Writes the entry as one line and flushes it, so a reader sees whole lines.
  void write(const nlohmann::json& entry);

 private:
  explicit RequestLog(std::FILE* file) : file_(file) {}

  std::mutex mutex_;
  std::FILE* file_;
};

// The log entry of one HTTP request: server, connection number, scheme,
// method, target, path, query, headers in order as [name, value] pairs, body.
nlohmann::json request_entry(const HttpRequest& request, const std::string& server, long connection,
                             bool tls);

}  // namespace quorvane::sandbox
