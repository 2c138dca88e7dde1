/*
 * Runs a gateway on a thread of its own inside the test process, and talks to it over loopback
 * from the test's thread. The gateway and its client share no memory: requests go through the
 * socket, and what the gateway saw is read back from its log file. The client keeps received bytes
 * in a splitter and reads the socket only when no whole frame is waiting, so one read may serve
 * several calls. A session sends the handshake first, then start-API, then requests.
 */
#include "gateway_fixture.hpp"

#include <unistd.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <fstream>

#include "request_log.hpp"

namespace quorvane::sandbox::tws::testing {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// The process id keeps parallel test processes apart and the counter keeps gateways within one
// process apart: process 812 gets sandbox_tws_812_1.jsonl, then sandbox_tws_812_2.jsonl.
std::filesystem::path fresh_log_path() {
  static std::atomic<int> counter{0};
  return std::filesystem::temp_directory_path() /
         ("sandbox_tws_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".jsonl");
}

}  // namespace

RunningGateway::RunningGateway(const nlohmann::json& scenario) : log_path_(fresh_log_path()) {
  auto parsed = parse_scenario(scenario);
  if (!parsed) {
    throw std::runtime_error(parsed.error().message());
  }
  auto log = RequestLog::open(log_path_.string());
  if (!log) {
    throw std::runtime_error(log.error().message());
  }
  // Port 0 lets the system pick a free port. Starting before the thread exists means a failure can
  // throw with no thread left to join.
  auto started = Gateway::start(io_, std::move(*parsed), {"127.0.0.1", 0, *log});
  if (!started) {
    throw std::runtime_error(started.error().message());
  }
  gateway_ = std::move(*started);
  thread_ = std::thread([this] {
    // The guard keeps run() from returning while no handler is pending, so only stop() in the
    // destructor ends the thread.
    auto work = asio::make_work_guard(io_);
    io_.run();
  });
}

RunningGateway::~RunningGateway() {
  // Stop must come before join, or the guarded run() would never return; the file goes last, when
  // nothing runs on the gateway's thread.
  io_.stop();
  thread_.join();
  std::filesystem::remove(log_path_);
}

std::vector<nlohmann::json> RunningGateway::logged_requests() const {
  std::vector<nlohmann::json> entries;
  std::ifstream file(log_path_);
  for (std::string line; std::getline(file, line);) {
    entries.push_back(nlohmann::json::parse(line));
  }
  return entries;
}

WireClient::WireClient(std::unique_ptr<asio::io_context> io)
    : io_(std::move(io)), socket_(std::make_unique<tcp::socket>(*io_)) {}

std::optional<WireClient> WireClient::connect(unsigned short port,
                                              boost::system::error_code& connect_error) {
  WireClient client(std::make_unique<asio::io_context>());
  client.socket_->connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), connect_error);
  if (connect_error) {
    return std::nullopt;
  }
  return client;
}

void WireClient::send_raw(std::string_view bytes) {
  asio::write(*socket_, asio::buffer(bytes.data(), bytes.size()));
}

void WireClient::send_fields(const std::vector<std::string>& fields) {
  ::tws::FieldWriter writer;
  for (const std::string& field : fields) {
    writer.add(field);
  }
  send_raw(writer.framed());
}

void WireClient::send_handshake(std::string_view range) {
  send_raw(std::string(::tws::kApiPrefix) + ::tws::frame(range));
}

void WireClient::send_start_api(int client_id) {
  send_fields({"71", "2", std::to_string(client_id), ""});
}

ReadOutcome WireClient::read_payload(std::string& payload, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::array<char, 4096> buffer{};
  while (frames_.next(payload) != ::tws::FrameStatus::Ready) {
    // The handler overwrites this marker. If it is still there after run_until, the deadline
    // passed with the read pending.
    boost::system::error_code result = asio::error::would_block;
    std::size_t received = 0;
    socket_->async_read_some(asio::buffer(buffer),
                             [&](boost::system::error_code ec, std::size_t n) {
                               result = ec;
                               received = n;
                             });
    io_->restart();
    io_->run_until(deadline);
    if (result == asio::error::would_block) {
      // The pending handler refers to this call's locals, so it is cancelled and run to completion
      // before they go out of scope.
      socket_->cancel();
      io_->restart();
      io_->run();
      return ReadOutcome::Timeout;
    }
    if (result == asio::error::eof) {
      return ReadOutcome::Closed;
    }
    if (result == asio::error::connection_reset) {
      return ReadOutcome::Reset;
    }
    if (result) {
      throw std::runtime_error("read failed: " + result.message());
    }
    frames_.append(std::string_view(buffer.data(), received));
  }
  return ReadOutcome::Frame;
}

ReadOutcome WireClient::read_frame(std::vector<std::string>& fields,
                                   std::chrono::milliseconds wait) {
  std::string payload;
  const ReadOutcome outcome = read_payload(payload, wait);
  fields = outcome == ReadOutcome::Frame ? split_payload(payload) : std::vector<std::string>{};
  return outcome;
}

std::vector<std::string> split_payload(std::string_view payload) {
  ::tws::FieldReader reader(payload);
  std::vector<std::string> fields;
  while (!reader.at_end()) {
    fields.emplace_back(reader.read_raw());
  }
  return fields;
}

}  // namespace quorvane::sandbox::tws::testing
