#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <string>

#include "broker/result.hpp"
#include "dxtrade/scenario.hpp"
#include "request_log.hpp"

namespace quorvane::sandbox::dxtrade {

struct ServerOptions {
  std::string address = "127.0.0.1";
  unsigned short port = 0;                         // 0: the system picks a free port
  std::shared_ptr<boost::asio::ssl::context> tls;  // none: plain HTTP and WS
  std::shared_ptr<RequestLog> request_log;         // none: nothing logged
};

struct ServerState;

// The DXtrade side of the sandbox: the web endpoints and the push connector
// on one listening socket, served by the given I/O context.
class Server {
 public:
  static Result<std::unique_ptr<Server>> start(boost::asio::io_context& io, Scenario scenario,
                                               ServerOptions options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  unsigned short port() const;
  // "http://127.0.0.1:{port}" or "https://localhost:{port}", with the
  // scenario's base path.
  std::string base_url() const;

 private:
  explicit Server(std::shared_ptr<ServerState> state) : state_(std::move(state)) {}

  std::shared_ptr<ServerState> state_;
};

}  // namespace quorvane::sandbox::dxtrade
