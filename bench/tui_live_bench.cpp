// `quorvane-cli tui` (refresh_ms 100) in a pseudo-terminal of this program
// against the sandbox's DXtrade platform, every connection passing through a
// relay here that notes when bytes cross it. Three figures:
// - idle: CPU of all the view's threads (/proc/PID/task/*/schedstat) over
//   8 s while nothing but the platform's heartbeats arrives;
// - quote to screen: from the relay passing on a pushed QUOTE to the view
//   writing its bid to the terminal, for a train of quotes;
// - key to request: from Alt+1 (armed, limit sell) written to the terminal to
//   the relay reading the client's POST …/api/orders/single, beside
//   `quorvane-cli buy AAPL 1 --yes` from its summary line to the same
//   request (the goal: at most 2 ms more).
// Prints one "name value" line per figure. Runs itself inside a private
// Secret Service session.
#include <fcntl.h>
#include <netinet/in.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli_run.hpp"
#include "dxtrade/scenario.hpp"
#include "private_bus.hpp"
#include "sandbox_process.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;
using std::chrono::milliseconds;

constexpr int kQuotes = 40;
constexpr int kFirstQuoteDelayMs = 12000;  // after the push connection's initial messages
constexpr int kQuoteSpacingMs = 437;       // not a multiple of the refresh
constexpr int kPresses = 15;
constexpr int kBuys = 15;

// The k-th pushed bid: every digit differs from the one before, so the
// terminal is sent all of its characters.
std::string bid_text(int k) {
  const char digit = static_cast<char>('1' + k % 9);
  return std::string(3, digit) + "." + std::string(2, digit);
}

nlohmann::json scenario() {
  nlohmann::json frames = nlohmann::json::array();
  for (int k = 0; k < kQuotes; ++k) {
    const double bid = std::stod(bid_text(k));
    const nlohmann::json quote = {{"type", "QUOTE"},
                                  {"body", nlohmann::json::array({{{"symbol", "AAPL"},
                                                                   {"bid", bid},
                                                                   {"ask", bid + 0.04},
                                                                   {"markPrice", bid + 0.02},
                                                                   {"date", 1765560100000}}})}};
    frames.push_back(
        {{"message", quote}, {"delay_ms", k == 0 ? kFirstQuoteDelayMs : kQuoteSpacingMs}});
  }
  nlohmann::json dxtrade = quorvane::sandbox::dxtrade::default_scenario();
  dxtrade["push"]["faults"] = nlohmann::json::array({{{"frames_after", frames}}});
  return {{"dxtrade", std::move(dxtrade)}};
}

// What crossed the relay, and when.
struct Crossings {
  std::mutex mutex;
  std::vector<std::pair<std::string, Clock::time_point>> bids;  // passed on to the client
  std::vector<Clock::time_point> orders;                        // read from the client
};

// Copies bytes from one socket to the other until either side closes,
// noting the markers each chunk holds (a marker cut between two chunks is
// found through the tail kept from the one before).
void pump(int from, int to, bool to_client, Crossings& crossings) {
  std::string tail;
  char buffer[65536];
  for (ssize_t count; (count = ::read(from, buffer, sizeof buffer)) > 0;) {
    const auto now = Clock::now();
    const std::string seen = tail + std::string(buffer, static_cast<std::size_t>(count));
    {
      const std::lock_guard lock(crossings.mutex);
      if (to_client) {
        for (std::size_t at = seen.find("\"bid\":"); at != std::string::npos;
             at = seen.find("\"bid\":", at + 1)) {
          const std::size_t end = seen.find_first_of(",}", at);
          if (at + 6 >= tail.size() && end != std::string::npos) {
            crossings.bids.emplace_back(seen.substr(at + 6, end - at - 6), now);
          }
        }
      } else if (const auto at = seen.find("POST /api/orders/single");
                 at != std::string::npos && at + 23 > tail.size()) {
        crossings.orders.push_back(now);
      }
    }
    for (ssize_t sent = 0; sent < count;) {
      const ssize_t wrote = ::write(to, buffer + sent, static_cast<std::size_t>(count - sent));
      if (wrote <= 0) {
        return;
      }
      sent += wrote;
    }
    tail = seen.substr(seen.size() > 40 ? seen.size() - 40 : 0);
  }
  ::shutdown(to, SHUT_WR);
}

// A loopback listener relaying every connection to the sandbox's port.
class Relay {
 public:
  explicit Relay(unsigned short target) : target_(target) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    std::thread([this] { accept_all(); }).detach();
  }

  unsigned short port() const { return port_; }
  Crossings& crossings() { return crossings_; }

 private:
  void accept_all() {
    for (;;) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        return;
      }
      const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(target_);
      if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(client);
        ::close(server);
        continue;
      }
      std::thread([this, client, server] { pump(client, server, false, crossings_); }).detach();
      std::thread([this, client, server] { pump(server, client, true, crossings_); }).detach();
    }
  }

  unsigned short target_;
  unsigned short port_ = 0;
  int listener_ = -1;
  Crossings crossings_;
};

// What the view wrote to its terminal, each chunk with the time it was read.
struct TerminalOutput {
  std::mutex mutex;
  std::string text;
  std::vector<std::pair<std::size_t, Clock::time_point>> chunk_ends;

  // When the text first stood complete in the output after `from` (a byte
  // offset), with the offset after it.
  std::optional<std::pair<Clock::time_point, std::size_t>> find(const std::string& wanted,
                                                                std::size_t from) {
    const std::lock_guard lock(mutex);
    const std::size_t at = text.find(wanted, from);
    if (at == std::string::npos) {
      return std::nullopt;
    }
    const std::size_t end = at + wanted.size();
    for (const auto& [chunk_end, time] : chunk_ends) {
      if (chunk_end >= end) {
        return std::pair(time, end);
      }
    }
    return std::nullopt;
  }

  std::size_t size() {
    const std::lock_guard lock(mutex);
    return text.size();
  }
};

std::vector<std::string> environment(const std::filesystem::path& state_home) {
  std::vector<std::string> texts = {"XDG_STATE_HOME=" + state_home.string(),
                                    "QUORVANE_DXTRADE_DELAY_SCALE=0.05", "TERM=xterm-256color"};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (!text.starts_with("XDG_STATE_HOME=") &&
        !text.starts_with("QUORVANE_DXTRADE_DELAY_SCALE=") && !text.starts_with("TERM=") &&
        !text.starts_with("NO_COLOR=")) {
      texts.push_back(text);
    }
  }
  return texts;
}

[[noreturn]] void exec_with(const std::vector<const char*>& argv,
                            std::vector<std::string> env_texts) {
  std::vector<char*> env;
  for (std::string& text : env_texts) {
    env.push_back(text.data());
  }
  env.push_back(nullptr);
  ::execve(argv[0], const_cast<char**>(argv.data()), env.data());
  ::_exit(127);
}

// CPU time of every thread of the process so far.
std::chrono::nanoseconds process_cpu(pid_t pid) {
  std::chrono::nanoseconds total{0};
  const auto tasks = std::filesystem::path("/proc") / std::to_string(pid) / "task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    std::ifstream in(task.path() / "schedstat");
    long long on_cpu = 0;
    if (in >> on_cpu) {
      total += std::chrono::nanoseconds(on_cpu);
    }
  }
  return total;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double maximum(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

bool wait_until(const std::function<bool()>& done, milliseconds limit) {
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    if (done()) {
      return true;
    }
    std::this_thread::sleep_for(milliseconds(1));
  }
  return done();
}

// `buy AAPL 1 --yes` through the relay: from the summary line on standard
// error to the relay reading the order request.
std::optional<double> timed_buy(const std::filesystem::path& config,
                                const std::filesystem::path& state_home, Crossings& crossings) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
    return std::nullopt;
  }
  const std::size_t orders_before = [&] {
    const std::lock_guard lock(crossings.mutex);
    return crossings.orders.size();
  }();
  const std::string config_text = config.string();
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_ends[1], STDERR_FILENO);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    exec_with(
        {QUORVANE_CLI_PATH, "--config", config_text.c_str(), "buy", "AAPL", "1", "--yes", nullptr},
        environment(state_home));
  }
  ::close(pipe_ends[1]);
  std::string err;
  std::optional<Clock::time_point> summary;
  char buffer[4096];
  for (ssize_t count; (count = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    err.append(buffer, static_cast<std::size_t>(count));
    if (!summary && err.find("Buy 1 AAPL at market") != std::string::npos) {
      summary = Clock::now();
    }
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  const std::lock_guard lock(crossings.mutex);
  if (!summary || crossings.orders.size() <= orders_before || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "quorvane-cli buy failed (status %d):\n%s\n", status, err.c_str());
    return std::nullopt;
  }
  return Milliseconds(crossings.orders[orders_before] - *summary).count();
}

}  // namespace

int main(int argc, char** argv) {
  run_on_private_bus(argc, argv);
  ::signal(SIGPIPE, SIG_IGN);
  const auto sandbox = quorvane::testing::SandboxProcess::start(scenario());
  if (!sandbox) {
    std::fputs("quorvane-sandbox did not start\n", stderr);
    return 1;
  }
  Relay relay(sandbox->port());
  Crossings& crossings = relay.crossings();
  std::string base_url = sandbox->base_url();
  base_url.replace(base_url.find(std::to_string(sandbox->port())),
                   std::to_string(sandbox->port()).size(), std::to_string(relay.port()));
  const auto config = sandbox->folder() / "config.toml";
  const auto debug_log = sandbox->folder() / "debug.log";
  std::ofstream(config) << quorvane::testing::dxtrade_config(base_url, "id = \"DXP-1001\"")
                        << "\n[tui]\nrefresh_ms = 100\ndebug_log = \"" << debug_log.string()
                        << "\"\n";
  const auto state_home = sandbox->folder() / "state";

  // The first buy moves the credentials into the keyring; not counted.
  if (!timed_buy(config, state_home, crossings)) {
    return 1;
  }

  int terminal = -1;
  winsize size{};
  size.ws_row = 40;
  size.ws_col = 120;
  const std::string config_text = config.string();
  const pid_t view = ::forkpty(&terminal, nullptr, nullptr, &size);
  if (view == 0) {
    exec_with({QUORVANE_CLI_PATH, "--config", config_text.c_str(), "tui", nullptr},
              environment(state_home));
  }
  TerminalOutput output;
  std::thread([&output, terminal] {
    char buffer[65536];
    for (ssize_t count; (count = ::read(terminal, buffer, sizeof buffer)) > 0;) {
      const auto now = Clock::now();
      const std::lock_guard lock(output.mutex);
      output.text.append(buffer, static_cast<std::size_t>(count));
      output.chunk_ends.emplace_back(output.text.size(), now);
    }
  }).detach();
  const auto finish = [&](int status) {
    ::kill(view, SIGTERM);
    ::waitpid(view, nullptr, 0);
    return status;
  };
  if (!wait_until([&] { return output.find("Positions (2)", 0).has_value(); },
                  milliseconds(20000))) {
    std::fputs("the view did not show the account\n", stderr);
    return finish(1);
  }
  const auto connected = Clock::now();

  // Idle: the initial messages are in; the first quote comes 12 s later.
  std::this_thread::sleep_for(milliseconds(2000));
  const auto cpu_before = process_cpu(view);
  const auto idle_start = Clock::now();
  std::this_thread::sleep_for(milliseconds(8000));
  const double idle_percent =
      100.0 * std::chrono::duration<double>(process_cpu(view) - cpu_before).count() /
      std::chrono::duration<double>(Clock::now() - idle_start).count();

  // Quote to screen.
  std::vector<double> to_screen;
  std::size_t searched_from = output.size();
  Clock::time_point last_passed = connected;
  for (int k = 0; k < kQuotes / 2; ++k) {
    const std::string bid = bid_text(k);
    std::optional<Clock::time_point> passed;
    wait_until(
        [&] {
          const std::lock_guard lock(crossings.mutex);
          for (const auto& [text, time] : crossings.bids) {
            if (text == bid && time > last_passed) {
              passed = time;
            }
          }
          return passed.has_value();
        },
        milliseconds(20000));
    std::optional<std::pair<Clock::time_point, std::size_t>> shown;
    wait_until([&] { return (shown = output.find(bid, searched_from)).has_value(); },
               milliseconds(2000));
    if (!passed || !shown) {
      std::fprintf(stderr, "quote %s not seen (%s)\n", bid.c_str(), passed ? "screen" : "relay");
      return finish(1);
    }
    to_screen.push_back(Milliseconds(shown->first - *passed).count());
    searched_from = shown->second;
    last_passed = *passed;
  }

  // Key to request, while the quotes still come (a hotkey wants a fresh one).
  ::write(terminal, "\x01", 1);  // Ctrl+A arms a paper account
  if (!wait_until([&] { return output.find("ARMED", searched_from).has_value(); },
                  milliseconds(5000))) {
    std::fputs("the view did not arm\n", stderr);
    return finish(1);
  }
  std::vector<double> key_to_request;
  for (int press = 0; press < kPresses; ++press) {
    std::this_thread::sleep_for(milliseconds(150));
    const std::size_t orders_before = [&] {
      const std::lock_guard lock(crossings.mutex);
      return crossings.orders.size();
    }();
    const auto pressed = Clock::now();
    ::write(terminal,
            "\x1b"
            "1",
            2);
    std::optional<Clock::time_point> sent;
    wait_until(
        [&] {
          const std::lock_guard lock(crossings.mutex);
          if (crossings.orders.size() > orders_before) {
            sent = crossings.orders[orders_before];
          }
          return sent.has_value();
        },
        milliseconds(3000));
    if (!sent) {
      std::fputs("Alt+1 sent no order\n", stderr);
      return finish(1);
    }
    key_to_request.push_back(Milliseconds(*sent - pressed).count());
  }
  finish(0);

  std::vector<double> buy_to_request;
  for (int run = 0; run < kBuys; ++run) {
    const auto buy = timed_buy(config, state_home, crossings);
    if (!buy) {
      return 1;
    }
    buy_to_request.push_back(*buy);
  }

  std::printf("idle_cpu_percent %.3f\n", idle_percent);
  std::printf("quote_to_screen_median_ms %.1f\n", median(to_screen));
  std::printf("quote_to_screen_max_ms %.1f\n", maximum(to_screen));
  std::printf("key_to_request_median_ms %.2f\n", median(key_to_request));
  std::printf("key_to_request_max_ms %.2f\n", maximum(key_to_request));
  std::printf("buy_summary_to_request_median_ms %.2f\n", median(buy_to_request));
  std::printf("key_beyond_buy_ms %.2f\n", median(key_to_request) - median(buy_to_request));
  return 0;
}
