#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quorvane::testing {

// A quorvane-sandbox child process on a free loopback port, with its own
// folder for the scenario, the ready file, the request log, the CA and its
// output. Stopped with SIGTERM when released.
class SandboxProcess {
 public:
  enum class Transport { Plain, Tls };

  // Starts the sandbox with the scenario document and waits until it
  // listens; fails the calling test (and returns null) when it does not come
  // up within 20 seconds.
  static std::unique_ptr<SandboxProcess> start(
      const nlohmann::json& scenario, Transport transport = Transport::Plain,
      const std::vector<std::string>& extra_arguments = {});
  ~SandboxProcess();
  SandboxProcess(const SandboxProcess&) = delete;
  SandboxProcess& operator=(const SandboxProcess&) = delete;

  unsigned short port() const { return port_; }
  // The base_url a client configures: scheme, host, port and base path.
  const std::string& base_url() const { return base_url_; }
  // The TWS API gateway's port.
  unsigned short tws_port() const { return tws_port_; }
  const std::filesystem::path& folder() const { return folder_; }
  // The written test CA (with tls only).
  std::filesystem::path ca_file() const { return folder_ / "ca.pem"; }
  // Every request logged so far, one JSON object each.
  std::vector<nlohmann::json> request_log() const;
  std::string error_output() const;

  // SIGTERM, then the exit status (128 + signal when killed).
  int stop();

 private:
  SandboxProcess(pid_t pid, std::filesystem::path folder) : pid_(pid), folder_(std::move(folder)) {}

  pid_t pid_;
  std::filesystem::path folder_;
  unsigned short port_ = 0;
  std::string base_url_;
  unsigned short tws_port_ = 0;
};

}  // namespace quorvane::testing
