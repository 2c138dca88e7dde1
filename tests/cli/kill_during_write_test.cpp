// The configuration rewrite and the journal append, killed at random points
// many times over: after every kill the configuration is the old or the new
// one, whole, and the journal holds whole lines, the last one perhaps torn,
// which the next append cuts off.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "config/config_reader.hpp"
#include "config/config_writer.hpp"
#include "orders/journal.hpp"
#include "write_loop_texts.hpp"

namespace quorvane::testing {
namespace {

constexpr int kKills = 200;
// The longest wait between the loop's start and the kill.
constexpr std::chrono::microseconds kLongestDelay{4000};

std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string written_form(const char* config_text) {
  return write_config_toml(*read_config_toml(config_text));
}

// Seeded from the environment (QUORVANE_KILL_SEED) to replay a failure,
// else afresh.
unsigned kill_seed() {
  if (const char* seed = std::getenv("QUORVANE_KILL_SEED")) {
    return static_cast<unsigned>(std::strtoul(seed, nullptr, 10));
  }
  return std::random_device{}();
}

class KillDuringWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / "kill-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Starts the writer loop, waits until it has begun, lets it run for a
  // random moment and kills it.
  void run_and_kill(const char* mode, const std::filesystem::path& file) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(pipe_ends[1], STDOUT_FILENO);
      ::close(pipe_ends[0]);
      ::execl(QUORVANE_WRITE_LOOP_PATH, QUORVANE_WRITE_LOOP_PATH, mode, file.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(pipe_ends[1]);
    char started = 0;
    const bool began = ::read(pipe_ends[0], &started, 1) == 1;
    ::close(pipe_ends[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_(random_)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(began) << "the writer loop did not start";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer loop ended by itself with " << status;
  }

  std::filesystem::path folder_;
  const unsigned seed_ = kill_seed();
  std::mt19937 random_{seed_};
  std::uniform_int_distribution<long> delay_{0, kLongestDelay.count()};
};

TEST_F(KillDuringWrite, ConfigIsTheOldOrTheNewOneWhole) {
  SCOPED_TRACE("QUORVANE_KILL_SEED=" + std::to_string(seed_));
  const std::filesystem::path file = folder_ / "config.toml";
  const std::string first = written_form(kFirstConfig);
  const std::string second = written_form(kSecondConfig);
  std::ofstream(file) << first;
  int seen_first = 0;
  int seen_second = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    run_and_kill("config", file);
    const std::string text = read_whole(file);
    ASSERT_TRUE(text == first || text == second) << "after kill " << kill << ":\n" << text;
    ASSERT_TRUE(read_config_toml(text)) << "after kill " << kill;
    (text == first ? seen_first : seen_second) += 1;
  }
  // The kills landed at different points of the loop, not all before its
  // first rename.
  EXPECT_GT(seen_first, 0);
  EXPECT_GT(seen_second, 0);
}

// The text up to and with its last line end: a last line without one was
// torn by the kill.
std::string whole_lines(const std::string& text) {
  const auto last = text.find_last_of('\n');
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

TEST_F(KillDuringWrite, JournalHoldsOnlyWholeLinesAndATornLastOne) {
  SCOPED_TRACE("QUORVANE_KILL_SEED=" + std::to_string(seed_));
  const std::filesystem::path file = folder_ / "journal.jsonl";
  std::string checked;  // the whole lines found so far
  std::size_t lines = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    run_and_kill("journal", file);
    const std::string text = whole_lines(read_whole(file));
    // The lines of earlier runs stay as they were; a torn line of the last
    // run was cut off before this run appended.
    ASSERT_TRUE(text.starts_with(checked)) << "after kill " << kill;
    std::istringstream appended(text.substr(checked.size()));
    for (std::string line; std::getline(appended, line); ++lines) {
      const auto record = nlohmann::json::parse(line, nullptr, false);
      ASSERT_TRUE(record.is_object() && record.contains("outcome"))
          << "after kill " << kill << ", line " << lines + 1;
    }
    checked = text;
  }
  // Lines were added between the kills, not all cut off before their first.
  EXPECT_GT(lines, 0u);
}

TEST_F(KillDuringWrite, NextAppendCutsOffATornLine) {
  const std::filesystem::path file = folder_ / "journal.jsonl";
  const std::string whole = "{\"outcome\":\"sending\"}\n{\"outcome\":\"working\"}\n";
  for (const std::string& torn : {std::string("{\"outc"), std::string(100000, 'x')}) {
    SCOPED_TRACE(torn.size());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << whole << torn;
    std::ostringstream warnings;
    Journal journal(file, "dxtrade", "DXP-1001", warnings);
    journal.append(
        {"send", {{"symbol", "AAPL"}}, std::nullopt, std::nullopt, std::nullopt, "sending"});
    EXPECT_EQ(warnings.str(), "");
    const std::string text = read_whole(file);
    ASSERT_TRUE(text.starts_with(whole)) << text.substr(0, 200);
    const std::string after = text.substr(whole.size());
    ASSERT_TRUE(after.ends_with("\n")) << after;
    EXPECT_EQ(after.find('\n'), after.size() - 1) << after;
    const auto line = nlohmann::json::parse(after, nullptr, false);
    ASSERT_TRUE(line.is_object()) << after;
    EXPECT_EQ(line.at("outcome"), "sending");
  }
}

}  // namespace
}  // namespace quorvane::testing
