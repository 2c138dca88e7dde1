/*
 * Runs the sandbox program as a child process for tests. Starting it writes the scenario into a
 * fresh folder, spawns the program with paths inside that folder and polls until the ready file
 * appears, which supplies the ports and the URL. The child's output and request log are files
 * there too, read anew on each call. The object owns both process and folder, so whatever a test
 * wants from the folder it must read before the object goes away.
 */
#include "sandbox_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace quorvane::testing {

namespace {

// A file that cannot be opened reads as empty text.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path fresh_folder() {
  static std::atomic<int> counter{0};
  // The process id keeps parallel test programs apart and the counter keeps calls within one
  // apart. Leftovers from an earlier process with the same id are cleared below.
  auto folder = std::filesystem::path(::testing::TempDir()) /
                ("sandbox-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace

std::unique_ptr<SandboxProcess> SandboxProcess::start(
    const nlohmann::json& scenario, Transport transport,
    const std::vector<std::string>& extra_arguments) {
  auto folder = fresh_folder();
  // The temporary stream closes at the end of this statement, so the scenario is on disk before
  // the child starts.
  std::ofstream(folder / "scenario.json") << scenario.dump();
  std::vector<std::string> arguments = {QUORVANE_SANDBOX_PATH,
                                        "--scenario",
                                        (folder / "scenario.json").string(),
                                        "--port",
                                        "0",
                                        "--tws-port",
                                        "0",
                                        "--ready-file",
                                        (folder / "ready.json").string(),
                                        "--request-log",
                                        (folder / "requests.jsonl").string()};
  if (transport == Transport::Tls) {
    arguments.insert(arguments.end(), {"--tls", "--write-ca", (folder / "ca.pem").string()});
  }
  arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
  // These pointers lead into the strings of arguments, which must stay unchanged until posix_spawn
  // has returned.
  std::vector<char*> argv;
  for (auto& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (folder / "stdout.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, (folder / "stderr.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  // The result is an error number, not -1 with errno, and the path is used without a PATH search.
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return nullptr;
  }
  // From here on the object owns the child, so the early returns below also stop it and remove its
  // folder.
  std::unique_ptr<SandboxProcess> process(new SandboxProcess(pid, folder));

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(folder / "ready.json")) {
    int status = 0;
    // Looking for an early exit in each round reports a failed start at once instead of after 20
    // seconds.
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      // waitpid has already reaped the child; with -1 the destructor won't signal an id that may
      // belong to another process by then.
      process->pid_ = -1;
      ADD_FAILURE() << "the sandbox ended before it listened: " << process->error_output();
      return nullptr;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the sandbox did not listen within 20 s: " << process->error_output();
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  auto ready = nlohmann::json::parse(read_text(folder / "ready.json"));
  process->port_ = ready.at("dxtrade_port").get<unsigned short>();
  process->base_url_ = ready.at("dxtrade_url").get<std::string>();
  process->tws_port_ = ready.value("tws_port", static_cast<unsigned short>(0));
  return process;
}

SandboxProcess::~SandboxProcess() {
  // The child has to end first, or it could still write into the folder being removed. The
  // error_code overload keeps the removal from throwing out of a destructor.
  stop();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::vector<nlohmann::json> SandboxProcess::request_log() const {
  std::vector<nlohmann::json> entries;
  std::ifstream in(folder_ / "requests.jsonl");
  for (std::string line; std::getline(in, line);) {
    entries.push_back(nlohmann::json::parse(line));
  }
  return entries;
}

std::string SandboxProcess::error_output() const {
  return read_text(folder_ / "stderr.txt");
}

int SandboxProcess::stop() {
  // Makes a second call harmless, such as the destructor's after a test has stopped the sandbox
  // itself.
  if (pid_ <= 0) {
    return -1;
  }
  ::kill(pid_, SIGTERM);
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the sandbox did not stop within 10 s of SIGTERM";
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
  // A child that had to be killed gives 128 + 9 = 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace quorvane::testing
