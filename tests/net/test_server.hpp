#pragma once

#include <array>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <functional>
#include <thread>

namespace quorvane::testing {

// A loopback TCP server on a free port that hands each accepted connection,
// numbered from zero, to the handler on its own thread, one at a time.
class LoopbackServer {
 public:
  using Handler = std::function<void(boost::asio::ip::tcp::socket&, int index)>;

  explicit LoopbackServer(Handler handler)
      : acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}),
        handler_(std::move(handler)),
        thread_([this] { run(); }) {}

  ~LoopbackServer() {
    stopping_ = true;
    // A blocking accept does not notice a close; a last connection wakes it.
    boost::asio::io_context waker;
    boost::asio::ip::tcp::socket socket(waker);
    boost::system::error_code ignored;
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), port()}, ignored);
    thread_.join();
  }

  unsigned short port() const { return acceptor_.local_endpoint().port(); }

 private:
  void run() {
    for (int index = 0; !stopping_; ++index) {
      boost::asio::ip::tcp::socket socket(io_);
      boost::system::error_code error;
      acceptor_.accept(socket, error);
      if (error || stopping_) {
        return;
      }
      try {
        handler_(socket, index);
      } catch (const std::exception&) {
        // A client that went away mid-exchange ends only that connection.
      }
    }
  }

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  Handler handler_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// A handler for a server that accepts and never answers: it reads until the
// client goes away.
inline void ignore_until_closed(boost::asio::ip::tcp::socket& socket, int) {
  std::array<char, 4096> ignored;
  boost::system::error_code closed;
  while (!closed) {
    socket.read_some(boost::asio::buffer(ignored), closed);
  }
}

}  // namespace quorvane::testing
