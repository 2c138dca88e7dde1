/*
 * Shows the progress line on a terminal while relaying what others write to the same descriptor.
 * The constructor keeps a duplicate of the terminal and puts a pipe in the descriptor's place; the
 * thread copies the pipe to the terminal and redraws between texts. The destructor undoes this in
 * order: descriptor restored, thread woken and joined, descriptors closed.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "terminal/progress_line.hpp"

namespace quorvane {

namespace {

constexpr int kRedrawIntervalMs = 200;
// Back to the start of the line and erase it.
constexpr std::string_view kClearLine = "\r\033[K";

// Best effort: a progress line that cannot be written is no failure.
void write_all(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(descriptor, text.data(), text.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void close_open(int descriptor) {
  if (descriptor >= 0) {
    ::close(descriptor);
  }
}

}  // namespace

ProgressLine::ProgressLine(std::string label, int descriptor)
    : label_(std::move(label)),
      descriptor_(descriptor),
      started_(std::chrono::steady_clock::now()) {
  // Returning before the thread starts leaves it not joinable, which is how the destructor knows
  // there is nothing to undo.
  if (::isatty(descriptor_) != 1) {
    return;
  }
  int relay[2];
  int wake[2];
  if (::pipe2(relay, O_CLOEXEC) != 0) {
    return;
  }
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    close_open(relay[0]);
    close_open(relay[1]);
    return;
  }
  terminal_ = ::fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
  // Writers of the descriptor now write into the relay.
  if (terminal_ < 0 || ::dup2(relay[1], descriptor_) < 0) {
    // terminal_ may be -1 here, which close_open skips.
    for (const int end : {relay[0], relay[1], wake[0], wake[1], terminal_}) {
      close_open(end);
    }
    terminal_ = -1;
    return;
  }
  ::close(relay[1]);
  ::fcntl(relay[0], F_SETFL, O_NONBLOCK);
  relay_read_ = relay[0];
  wake_read_ = wake[0];
  wake_write_ = wake[1];
  // Started last, since the thread reads the descriptors set just above.
  thread_ = std::thread([this] { relay_until_stopped(); });
}

ProgressLine::~ProgressLine() {
  if (!thread_.joinable()) {
    return;
  }
  // The descriptor is the terminal again; what is still in the relay is
  // let through before the line goes.
  ::dup2(terminal_, descriptor_);
  // The byte ends a poll that could otherwise sleep for up to 200 ms.
  const char stop = 1;
  write_all(wake_write_, std::string_view(&stop, 1));
  thread_.join();
  for (const int end : {relay_read_, wake_read_, wake_write_, terminal_}) {
    close_open(end);
  }
}

void ProgressLine::relay_until_stopped() {
  bool at_line_start = true;  // nothing let through is waiting for its line end
  bool stopping = false;
  std::array<char, 4096> buffer{};
  for (std::size_t frame = 0;;) {
    // No frame is drawn after an unfinished line, as clearing would erase that text.
    if (at_line_start && !stopping) {
      const auto waited = std::chrono::duration_cast<std::chrono::seconds>(
          std::chrono::steady_clock::now() - started_);
      write_all(terminal_, std::string(kClearLine) + progress_frame_text(frame++, label_, waited));
    }
    std::array<pollfd, 2> ready = {{{relay_read_, POLLIN, 0}, {wake_read_, POLLIN, 0}}};
    const int count = ::poll(ready.data(), ready.size(), stopping ? 0 : kRedrawIntervalMs);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    stopping = stopping || (ready[1].revents & POLLIN) != 0;
    bool relayed = false;
    // The read end does not block, so an empty pipe ends this loop instead of stalling the
    // redraws.
    for (ssize_t got; (got = ::read(relay_read_, buffer.data(), buffer.size())) > 0;) {
      const std::string_view text(buffer.data(), static_cast<std::size_t>(got));
      write_all(terminal_,
                at_line_start ? std::string(kClearLine) + std::string(text) : std::string(text));
      at_line_start = text.back() == '\n';
      relayed = true;
    }
    // After the stop byte, passes go on with a zero timeout until one finds the pipe empty, so
    // text already written is not lost.
    if (stopping && !relayed) {
      break;
    }
  }
  if (at_line_start) {
    write_all(terminal_, kClearLine);
  }
}

}  // namespace quorvane
