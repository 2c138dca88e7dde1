// Time from the start of `quorvane-cli buy AAPL 1 --yes` (DXtrade, the
// sandbox, protocol waits scaled by 0.05) to its order request, with an empty
// journal and with one of 100 MB, runs interleaved; medians. The order
// request is the moment the program writes "[order] POST …/api/orders/single
// (order)" to standard error, right before it sends it. Also the time from
// the summary line to that moment, which holds the journal's "sending" line.
// Runs itself inside a private Secret Service session. The program is
// QUORVANE_CLI_PATH, or the one named as the first argument.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli_run.hpp"
#include "private_bus.hpp"
#include "sandbox_process.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kRuns = 15;
constexpr std::size_t kLargeJournalBytes = 100u << 20;

struct Timing {
  double to_order_ms = 0;      // start to the order request
  double from_summary_ms = 0;  // summary line to the order request
};

// A journal of `bytes` in lines like the program's own.
void write_journal(const std::filesystem::path& file, std::size_t bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  const std::string line =
      R"({"account":"DXP-1001","action":"send","broker":"dxtrade","error":null,"outcome":"working",)"
      R"("parameters":{"limit_price":null,"quantity":1.0,"side":"BUY","symbol":"AAPL","time_in_force":"DAY","type":"MARKET"},)"
      R"("reply":"{\"orderId\":700001,\"requestId\":\"gwt-uid-931-0f1e2d3c\"}","request_id":"gwt-uid-931-0f1e2d3c","time":"2027-01-02T22:40:00.123Z"})"
      "\n";
  for (std::size_t written = 0; written < bytes; written += line.size()) {
    out << line;
  }
}

std::optional<Timing> timed_buy(const char* program, const std::filesystem::path& config,
                                const std::filesystem::path& state_home) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
    return std::nullopt;
  }
  std::vector<std::string> env_texts = {"XDG_STATE_HOME=" + state_home.string(),
                                        "QUORVANE_DXTRADE_DELAY_SCALE=0.05"};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (!text.starts_with("XDG_STATE_HOME=") &&
        !text.starts_with("QUORVANE_DXTRADE_DELAY_SCALE=")) {
      env_texts.push_back(text);
    }
  }
  std::vector<char*> env;
  for (std::string& text : env_texts) {
    env.push_back(text.data());
  }
  env.push_back(nullptr);
  const std::string config_text = config.string();
  const char* argv[] = {program, "--config", config_text.c_str(), "buy", "AAPL", "1",
                        "--yes", nullptr};
  const auto start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_ends[1], STDERR_FILENO);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::execve(argv[0], const_cast<char**>(argv), env.data());
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  std::string err;
  std::optional<Clock::time_point> summary;
  std::optional<Clock::time_point> order;
  char buffer[4096];
  for (ssize_t count; (count = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    err.append(buffer, static_cast<std::size_t>(count));
    if (!summary && err.find("Buy 1 AAPL at market") != std::string::npos) {
      summary = Clock::now();
    }
    if (!order && err.find("/api/orders/single (order)\n") != std::string::npos) {
      order = Clock::now();
    }
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!summary || !order || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "quorvane-cli buy failed (status %d):\n%s\n", status, err.c_str());
    return std::nullopt;
  }
  return Timing{Milliseconds(*order - start).count(), Milliseconds(*order - *summary).count()};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  run_on_private_bus(argc, argv);
  // Another build's program may be named to compare.
  const char* program = argc > 1 ? argv[1] : QUORVANE_CLI_PATH;
  const auto sandbox = quorvane::testing::SandboxProcess::start(nlohmann::json::object());
  if (!sandbox) {
    std::fputs("quorvane-sandbox did not start\n", stderr);
    return 1;
  }
  const auto config = sandbox->folder() / "config.toml";
  std::ofstream(config) << quorvane::testing::dxtrade_config(sandbox->base_url(),
                                                             "id = \"DXP-1001\"");
  const auto empty_home = sandbox->folder() / "empty";
  const auto large_home = sandbox->folder() / "large";
  const auto large_journal = large_home / "quorvane" / "journal.jsonl";
  write_journal(large_journal, kLargeJournalBytes);
  // The first run moves the credentials into the keyring; not counted.
  if (!timed_buy(program, config, empty_home)) {
    return 1;
  }
  std::vector<double> empty_to_order, large_to_order, empty_from_summary, large_from_summary;
  for (int run = 0; run < kRuns; ++run) {
    std::filesystem::remove_all(empty_home);
    const auto empty = timed_buy(program, config, empty_home);
    const auto large = timed_buy(program, config, large_home);
    if (!empty || !large) {
      return 1;
    }
    empty_to_order.push_back(empty->to_order_ms);
    large_to_order.push_back(large->to_order_ms);
    empty_from_summary.push_back(empty->from_summary_ms);
    large_from_summary.push_back(large->from_summary_ms);
  }
  const double empty_ms = median(empty_to_order);
  const double large_ms = median(large_to_order);
  std::printf("journal_MB %.1f\n",
              static_cast<double>(std::filesystem::file_size(large_journal)) / (1 << 20));
  std::printf("to_order_empty_ms %.1f\nto_order_large_ms %.1f\nratio %.3f\n", empty_ms, large_ms,
              large_ms / empty_ms);
  std::printf("summary_to_order_empty_ms %.1f\nsummary_to_order_large_ms %.1f\n",
              median(empty_from_summary), median(large_from_summary));
  return large_ms <= empty_ms * 1.05 ? 0 : 1;
}
