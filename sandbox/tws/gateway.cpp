/*
 * Listens on a TCP address and starts a GatewaySession for each accepted connection. start fills
 * in the State before the first accept is queued, and from then on each accept handler queues the
 * next. Destroying the Gateway closes the acceptor and so ends that chain, while sessions hold
 * their own share of the scenario and log.
 */
#include "tws/gateway.hpp"

#include <fmt/format.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <utility>

#include "tws/gateway_session.hpp"

namespace quorvane::sandbox::tws {

namespace asio = boost::asio;
using asio::ip::tcp;

struct Gateway::State : std::enable_shared_from_this<Gateway::State> {
  explicit State(asio::io_context& io) : acceptor(io) {}

  void accept_next() {
    // The handler can run after the Gateway is gone, so it holds the State, and with it the
    // acceptor.
    acceptor.async_accept(
        [self = shared_from_this()](boost::system::error_code ec, tcp::socket socket) {
          // Closing the acceptor lands here as an aborted accept, and no new one is queued.
          if (ec) {
            return;
          }
          std::make_shared<GatewaySession>(std::move(socket), self->shared)->start();
          self->accept_next();
        });
  }

  tcp::acceptor acceptor;
  unsigned short port = 0;
  // Sessions keep the shared part alive as long as any of them runs.
  std::shared_ptr<GatewayShared> shared = std::make_shared<GatewayShared>();
};

Result<std::unique_ptr<Gateway>> Gateway::start(asio::io_context& io, Scenario scenario,
                                                GatewayOptions options) {
  auto state = std::make_shared<State>(io);
  // Read now, because the next line moves the scenario away.
  const bool refuse = scenario.faults.refuse;
  state->shared->scenario = std::move(scenario);
  state->shared->request_log = std::move(options.request_log);
  boost::system::error_code ec;
  const asio::ip::address address = asio::ip::make_address(options.address, ec);
  if (ec) {
    return BrokerError::config(
        fmt::format("invalid TWS gateway address {}: {}", options.address, ec.message()));
  }
  const tcp::endpoint endpoint(address, options.port);
  state->acceptor.open(endpoint.protocol(), ec);
  if (!ec) {
    state->acceptor.bind(endpoint, ec);
  }
  // Refusing: the port stays bound, so no one else takes it, but nothing
  // listens, so every connection attempt is refused.
  if (!ec && !refuse) {
    state->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  }
  if (!ec) {
    // With port 0 in the options, only the bound socket knows the real port.
    state->port = state->acceptor.local_endpoint(ec).port();
  }
  // Each step ran only if the one before it succeeded, so ec holds the first failure.
  if (ec) {
    return BrokerError::io(fmt::format("cannot listen for TWS API clients on {}:{}: {}",
                                       options.address, options.port, ec.message()));
  }
  if (!refuse) {
    state->accept_next();
  }
  return std::unique_ptr<Gateway>(new Gateway(std::move(state)));
}

Gateway::~Gateway() {
  boost::system::error_code ignored;
  // A pending accept still holds the State, so dropping state_ alone would leave the port open.
  state_->acceptor.close(ignored);
}

unsigned short Gateway::port() const {
  return state_->port;
}

}  // namespace quorvane::sandbox::tws
