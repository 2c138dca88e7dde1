#pragma once

// A scripted TWS API peer on a loopback port, for driving the client through
// handshakes, answers and failures. The script runs on its own thread with
// the accepted connection.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tws/client.hpp"
#include "tws/wire.hpp"

namespace tws::testing {

class GatewaySide {
 public:
  explicit GatewaySide(int fd) : fd_(fd) {}

  // Reads "API\0" and the version-range frame; returns the range text.
  std::string read_hello() {
    std::string prefix = read_exact(4);
    if (prefix != std::string("API\0", 4)) {
      return {};
    }
    return read_frame();
  }

  std::string read_frame() {
    const std::string header = read_exact(4);
    if (header.size() < 4) {
      return {};
    }
    return read_exact(frame_length(header));
  }

  // The fields of the next message, or empty when the client went away.
  std::vector<std::string> read_message() {
    const std::string payload = read_frame();
    std::vector<std::string> fields;
    FieldReader reader(payload);
    while (!reader.at_end()) {
      fields.emplace_back(reader.read_raw());
    }
    return fields;
  }

  void send_raw(std::string_view bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  void send(const FieldWriter& message) { send_raw(message.framed()); }

  // The standard opening after start-API: accounts, next id, farm notices.
  void open_session(const std::string& accounts, int next_id) {
    send(FieldWriter().add(15).add(1).add(accounts));
    send(FieldWriter().add(9).add(1).add(next_id));
    send(FieldWriter()
             .add(4)
             .add(2)
             .add(-1)
             .add(2104)
             .add("Market data farm connection is OK:usfarm")
             .add(""));
  }

  // Sends the version reply and reads start-API; returns its fields.
  std::vector<std::string> accept_session(int server_version) {
    read_hello();
    send(FieldWriter().add(server_version).add("20250425 15:23:54 EST"));
    return read_message();
  }

  // Closes with an RST instead of a FIN.
  void reset() {
    linger hard{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    ::close(fd_);
    fd_ = -1;
  }
  void close() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~GatewaySide() { close(); }

 private:
  std::string read_exact(std::size_t count) {
    std::string out;
    while (out.size() < count) {
      char buffer[4096];
      const std::size_t want = std::min(sizeof(buffer), count - out.size());
      const ssize_t got = ::recv(fd_, buffer, want, 0);
      if (got <= 0) {
        return out;
      }
      out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
  }

  int fd_;
};

class LoopbackGateway {
 public:
  explicit LoopbackGateway(std::function<void(GatewaySide&)> script) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(listener_, 4);
    socklen_t length = sizeof(address);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, script = std::move(script)] {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) {
        return;
      }
      GatewaySide side(fd);
      script(side);
    });
  }
  ~LoopbackGateway() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }

  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Short waits, so that a client left waiting fails the test quickly.
inline Settings quick_settings() {
  using namespace std::chrono_literals;
  Settings s;
  s.connect_timeout = 2000ms;
  s.handshake_timeout = 2000ms;
  s.answer_timeout = 2000ms;
  return s;
}

// Keeps the gateway side open until the client goes away.
inline void hold_until_client_leaves(GatewaySide& side) {
  while (!side.read_message().empty()) {
  }
}

}  // namespace tws::testing
