#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace quorvane::testing {

// A private temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The built-in scenario of the sandbox, for tests to change.
nlohmann::json default_scenario();

enum class Transport { Plain, Tls };

// quorvane-sandbox on a free loopback port with the given scenario and a
// request log; stopped with SIGTERM at the end.
class Sandbox {
 public:
  Sandbox(const std::filesystem::path& folder, const nlohmann::json& scenario,
          Transport transport = Transport::Plain);
  ~Sandbox();

  // The base URL the sandbox announced (scheme, 127.0.0.1 and port).
  const std::string& url() const { return url_; }
  int port() const { return port_; }
  // With TLS: the test CA, for SSL_CERT_FILE.
  const std::filesystem::path& ca_file() const { return ca_file_; }
  // Every request so far, one JSON object each, in arrival order.
  std::vector<nlohmann::json> requests() const;

 private:
  std::filesystem::path log_file_;
  std::filesystem::path ca_file_;
  std::string url_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace quorvane::testing
