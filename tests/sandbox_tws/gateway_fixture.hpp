#pragma once

// Runs a sandbox TWS API gateway in the test process on a free loopback port,
// and a small blocking client that speaks the wire format to it.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tws/gateway.hpp"
#include "tws/wire.hpp"

namespace quorvane::sandbox::tws::testing {

class RunningGateway {
 public:
  // `scenario` is a "tws" object; the gateway logs requests to a fresh file.
  explicit RunningGateway(const nlohmann::json& scenario);
  ~RunningGateway();

  unsigned short port() const { return gateway_->port(); }
  // The request log so far, one object per line.
  std::vector<nlohmann::json> logged_requests() const;

 private:
  std::filesystem::path log_path_;
  boost::asio::io_context io_;
  std::unique_ptr<Gateway> gateway_;
  std::thread thread_;
};

enum class ReadOutcome { Frame, Timeout, Closed, Reset };

class WireClient {
 public:
  // Nothing when the connection cannot be made; `connect_error` tells why.
  static std::optional<WireClient> connect(unsigned short port,
                                           boost::system::error_code& connect_error);
  WireClient(WireClient&&) = default;

  void send_raw(std::string_view bytes);
  void send_fields(const std::vector<std::string>& fields);
  // "API\0" and the version range frame.
  void send_handshake(std::string_view range = "v100..193");
  void send_start_api(int client_id);

  // The next frame's fields, or why there is none within the wait.
  ReadOutcome read_frame(std::vector<std::string>& fields,
                         std::chrono::milliseconds wait = std::chrono::milliseconds(3000));
  // The next frame's raw payload.
  ReadOutcome read_payload(std::string& payload,
                           std::chrono::milliseconds wait = std::chrono::milliseconds(3000));

 private:
  explicit WireClient(std::unique_ptr<boost::asio::io_context> io);

  std::unique_ptr<boost::asio::io_context> io_;
  std::unique_ptr<boost::asio::ip::tcp::socket> socket_;
  ::tws::FrameSplitter frames_;
};

// Fields of a payload, NUL-terminated each.
std::vector<std::string> split_payload(std::string_view payload);

}  // namespace quorvane::sandbox::tws::testing
