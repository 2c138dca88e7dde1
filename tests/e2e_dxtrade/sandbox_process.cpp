/*
 * Runs the quorvane-sandbox program as a child process for tests. The scenario goes to the child
 * through a file, and the child reports back through two more: a ready file with its URL and port,
 * and a log with one JSON request per line. The constructor returns once the ready file has been
 * read, so url() and port() are valid from then on. Those files lie in the folder the caller
 * passes, which must outlive the Sandbox.
 */
#include "sandbox_process.hpp"

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quorvane::testing {

namespace {

using namespace std::chrono_literals;

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-e2e-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so afterwards the pattern holds the real folder name.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

nlohmann::json default_scenario() {
  // The static runs the program once per test process; later calls get a copy. If the lambda
  // throws, the next call tries again.
  static const nlohmann::json scenario = [] {
    TempDir folder;
    ChildProcess printer({QUORVANE_SANDBOX_PATH, "--print-default-scenario"}, {},
                         folder.path() / "scenario.json", folder.path() / "stderr");
    if (printer.wait_for(10s) != 0) {
      throw std::runtime_error("quorvane-sandbox --print-default-scenario failed");
    }
    return nlohmann::json::parse(read_file(folder.path() / "scenario.json"));
  }();
  return scenario;
}

Sandbox::Sandbox(const std::filesystem::path& folder, const nlohmann::json& scenario,
                 Transport transport)
    : log_file_(folder / "requests.jsonl"), ca_file_(folder / "test-ca.pem") {
  const auto scenario_file = folder / "scenario.json";
  // The temporary stream closes at the end of the statement, so the scenario is fully written
  // before the child starts.
  std::ofstream(scenario_file) << scenario.dump();
  const auto ready_file = folder / "ready.json";
  std::vector<std::string> argv = {QUORVANE_SANDBOX_PATH,
                                   "--scenario",
                                   scenario_file.string(),
                                   "--port",
                                   "0",
                                   "--tws-port",
                                   "0",
                                   "--ready-file",
                                   ready_file.string(),
                                   "--request-log",
                                   log_file_.string()};
  if (transport == Transport::Tls) {
    argv.insert(argv.end(), {"--tls", "--write-ca", ca_file_.string()});
  }
  process_ =
      std::make_unique<ChildProcess>(argv, std::map<std::string, std::optional<std::string>>{},
                                     folder / "sandbox.out", folder / "sandbox.err");
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!std::filesystem::exists(ready_file)) {
    // A child that has exited ends the wait at once instead of after the full 20 s.
    if (!process_->running() || std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("quorvane-sandbox did not start: " +
                               read_file(folder / "sandbox.err"));
    }
    std::this_thread::sleep_for(10ms);
  }
  const auto ready = nlohmann::json::parse(read_file(ready_file));
  url_ = ready.at("dxtrade_url").get<std::string>();
  port_ = ready.at("dxtrade_port").get<int>();
}

Sandbox::~Sandbox() {
  process_->terminate();
  process_->wait_for(5s);
}

std::vector<nlohmann::json> Sandbox::requests() const {
  std::vector<nlohmann::json> requests;
  std::istringstream lines(read_file(log_file_));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) {
      requests.push_back(nlohmann::json::parse(line));
    }
  }
  return requests;
}

}  // namespace quorvane::testing
