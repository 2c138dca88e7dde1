/*
 * Writes JSON entries to a log file that is emptied each time it is opened. open hands out a
 * shared RequestLog that owns the stdio stream until its last holder lets go, and request_entry
 * builds the object that write takes for an HTTP request.
 */
#include "request_log.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvane::sandbox {

Result<std::shared_ptr<RequestLog>> RequestLog::open(const std::string& path) {
  // fopen has no argument for permissions, so the descriptor is opened first and wrapped below.
  // O_CLOEXEC keeps it from child programs.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    return BrokerError::config(
        fmt::format("cannot open request log {}: {}", path, std::strerror(errno)));
  }
  std::FILE* file = ::fdopen(fd, "w");
  if (!file) {
    ::close(fd);
    return BrokerError::config(fmt::format("cannot open request log {}", path));
  }
  return std::shared_ptr<RequestLog>(new RequestLog(file));
}

RequestLog::~RequestLog() {
  std::fclose(file_);
}

void RequestLog::write(const nlohmann::json& entry) {
  // Replacing invalid UTF-8 avoids the exception dump would throw on raw client bytes. The lock
  // then covers only the file work.
  std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

nlohmann::json request_entry(const HttpRequest& request, const std::string& server, long connection,
                             bool tls) {
  nlohmann::json headers = nlohmann::json::array();
  for (const auto& [name, value] : request.headers) {
    // Pairs keep repeated names, which an object would merge.
    headers.push_back({name, value});
  }
  return {{"server", server},         {"connection", connection},      {"tls", tls},
          {"method", request.method}, {"target", request.target},      {"path", request.path},
          {"query", request.query},   {"headers", std::move(headers)}, {"body", request.body}};
}

}  // namespace quorvane::sandbox
