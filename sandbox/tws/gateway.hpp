#pragma once

// The sandbox's TWS API gateway: a loopback listener that speaks the TWS API
// socket protocol from a scenario, the way TWS or IB Gateway answers a client,
// with fault switches for the failures a client must survive.

#include <boost/asio/io_context.hpp>
#include <memory>
#include <string>

#include "broker/result.hpp"
#include "request_log.hpp"
#include "tws/gateway_scenario.hpp"

namespace quorvane::sandbox::tws {

inline constexpr unsigned short kDefaultGatewayPort = 4002;

struct GatewayOptions {
  std::string address = "127.0.0.1";
  unsigned short port = kDefaultGatewayPort;  // 0: the system picks a free port
  std::shared_ptr<RequestLog> request_log;    // none: nothing logged
};

// Serves every connection on the given I/O context until destroyed.
class Gateway {
 public:
  static Result<std::unique_ptr<Gateway>> start(boost::asio::io_context& io, Scenario scenario,
                                                GatewayOptions options);
  ~Gateway();
  Gateway(const Gateway&) = delete;
  Gateway& operator=(const Gateway&) = delete;

  // The bound port, also when the options asked for any free one.
  unsigned short port() const;

 private:
  struct State;
  explicit Gateway(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

}  // namespace quorvane::sandbox::tws
