// The confirmation question and the progress line.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "terminal/confirmation.hpp"
#include "terminal/progress_line.hpp"

namespace quorvane {
namespace {

using namespace std::chrono_literals;

// Runs confirm_sending on string streams and compares both its answer and its whole output. A
// paper request takes "y" or a "Yes" with blanks around it, but not "yeah"; a live one wants the
// symbol, where "aapl" passes for AAPL and "y" does not.
TEST(ConfirmationTest, SendsOnlyOnAnExplicitYes) {
  ConfirmationRequest paper{false, true, false, "DXP-1001", "AAPL", "symbol"};
  ConfirmationRequest live = paper;
  live.live = true;
  // Built on the live request, so it shows that the yes flag also skips the symbol question.
  ConfirmationRequest yes_flag = live;
  yes_flag.yes = true;
  ConfirmationRequest no_terminal = paper;
  no_terminal.input_is_terminal = false;
  const struct {
    const char* name;
    ConfirmationRequest request;
    const char* typed;
    bool sent;
    const char* said;
  } cases[] = {
      {"y", paper, "y\n", true, "Send? [y/N] "},
      {"Yes with blanks", paper, "  Yes \r\n", true, "Send? [y/N] "},
      {"no", paper, "no\n", false, "Send? [y/N] Not sent.\n"},
      {"empty", paper, "\n", false, "Send? [y/N] Not sent.\n"},
      {"end of input", paper, "", false, "Send? [y/N] Not sent.\n"},
      {"yeah", paper, "yeah\n", false, "Send? [y/N] Not sent.\n"},
      {"live, symbol", live, "aapl\n", true,
       "Live account DXP-1001: type the symbol AAPL to send: "},
      {"live, y", live, "y\n", false,
       "Live account DXP-1001: type the symbol AAPL to send: Not sent.\n"},
      {"--yes asks nothing", yes_flag, "", true, ""},
      {"no terminal", no_terminal, "y\n", false,
       "Not sent: standard input is not a terminal; add --yes to send without asking.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.typed);
    std::ostringstream err;
    EXPECT_EQ(confirm_sending(c.request, in, err), c.sent);
    EXPECT_EQ(err.str(), c.said);
  }
}

// A pseudo-terminal whose leader side is read from the start, so that what
// is drawn on the follower never waits for a reader, however slow the machine.
class PtyCapture {
 public:
  PtyCapture() {
    if (::openpty(&leader_, &follower_, nullptr, nullptr, nullptr) == 0) {
      reader_ = std::thread([this] { read_until_stopped(); });
    }
  }
  ~PtyCapture() {
    stop();
    ::close(follower_);
    ::close(leader_);
  }
  bool opened() const { return reader_.joinable(); }
  int follower() const { return follower_; }
  // Everything drawn so far, once the writer has finished.
  std::string text() {
    stop();
    return text_;
  }

 private:
  void read_until_stopped() {
    // After the stop, what is still in the pty is taken until it stays quiet.
    auto quiet_since = std::chrono::steady_clock::now();
    while (!stopping_ || std::chrono::steady_clock::now() - quiet_since < 100ms) {
      pollfd ready{leader_, POLLIN, 0};
      if (::poll(&ready, 1, 20) != 1) {
        continue;
      }
      char buffer[512];
      const ssize_t count = ::read(leader_, buffer, sizeof buffer);
      if (count <= 0) {
        break;
      }
      text_.append(buffer, static_cast<std::size_t>(count));
      quiet_since = std::chrono::steady_clock::now();
    }
  }
  void stop() {
    stopping_ = true;
    if (reader_.joinable()) {
      reader_.join();
    }
  }

  int leader_ = -1;
  int follower_ = -1;
  std::atomic<bool> stopping_{false};
  std::string text_;
  std::thread reader_;
};

TEST(ProgressLineTest, WritesNothingWhenNotATerminal) {
  int pipe_ends[2];
  // Nonblocking, so a write end left open would make the last read return -1 instead of hanging
  // the test.
  ASSERT_EQ(::pipe2(pipe_ends, O_NONBLOCK), 0);
  {
    const ProgressLine progress("Connecting", pipe_ends[1]);
    std::this_thread::sleep_for(300ms);
  }
  ::close(pipe_ends[1]);
  char byte = 0;
  // 0 is end of file: nothing was written, neither during the 300 ms nor when the object was
  // destroyed, which came before the write end was closed.
  EXPECT_EQ(::read(pipe_ends[0], &byte, 1), 0);
  ::close(pipe_ends[0]);
}

TEST(ProgressLineTest, DrawsOnATerminalAndClearsTheLineAtTheEnd) {
  PtyCapture pty;
  ASSERT_TRUE(pty.opened());
  {
    const ProgressLine progress("Connecting", pty.follower());
    std::this_thread::sleep_for(500ms);
  }
  const std::string drawn = pty.text();
  EXPECT_NE(drawn.find("\r\033[K⠋ Connecting… 0s"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("⠙ Connecting… 0s"), std::string::npos) << drawn;
  EXPECT_TRUE(drawn.ends_with("\r\033[K")) << drawn;
}

// What the connector's threads write while the line is shown goes above it:
// the line is wiped first and drawn again below, never written over.
TEST(ProgressLineTest, OtherTextIsWrittenAboveTheLineNotOverIt) {
  PtyCapture pty;
  ASSERT_TRUE(pty.opened());
  {
    const int follower = pty.follower();
    const ProgressLine progress("Connecting", follower);
    std::this_thread::sleep_for(300ms);
    std::thread([follower] {
      const std::string_view line = "[ibkr] connected successfully (server_version=176)\n";
      ASSERT_EQ(::write(follower, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }).join();
    std::this_thread::sleep_for(300ms);
  }
  const std::string drawn = pty.text();
  const auto text = drawn.find("[ibkr] connected successfully (server_version=176)\r\n");
  ASSERT_NE(text, std::string::npos) << drawn;
  EXPECT_EQ(drawn.substr(text - 4, 4), "\r\033[K") << drawn;
  // Drawn again on the next line, and wiped at the end.
  EXPECT_NE(drawn.find(" Connecting… 0s", text), std::string::npos) << drawn;
  EXPECT_TRUE(drawn.ends_with("\r\033[K")) << drawn;
}

}  // namespace
}  // namespace quorvane
