/*
 * Draws a spinner with the elapsed seconds from a background thread and erases it on destruction.
 * The constructor starts the thread only for a terminal, so a joinable thread also marks that
 * there is something to stop and wipe. The mutex guards the stop flag, and the condition variable
 * cuts the wait between frames short.
 */
#include "terminal/progress_line.hpp"

#include <fmt/format.h>

#include <array>
#include <string_view>

namespace quorvane {

namespace {

constexpr std::chrono::milliseconds kRedrawInterval{200};
constexpr std::array<std::string_view, 10> kSpinner = {"⠋", "⠙", "⠹", "⠸", "⠼",
                                                       "⠴", "⠦", "⠧", "⠇", "⠏"};
// Back to the start of the line and erase it.
constexpr std::string_view kClearLine = "\r\033[K";

// Best effort: a progress line that cannot be written is no failure.
void write_all(int descriptor, std::string_view text) {
  // write may take only part of the text, so the loop sends the rest.
  while (!text.empty()) {
    const ssize_t written = ::write(descriptor, text.data(), text.size());
    if (written <= 0) {
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

ProgressLine::ProgressLine(std::string label, int descriptor)
    : label_(std::move(label)),
      descriptor_(descriptor),
      started_(std::chrono::steady_clock::now()) {
  if (::isatty(descriptor_) == 1) {
    thread_ = std::thread([this] { draw_until_stopped(); });
  }
}

ProgressLine::~ProgressLine() {
  if (!thread_.joinable()) {
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  // Only after the join can no further frame be drawn over the cleared line.
  write_all(descriptor_, kClearLine);
}

void ProgressLine::draw_until_stopped() {
  std::unique_lock lock(mutex_);
  for (std::size_t frame = 0; !stopping_; ++frame) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - started_);
    write_all(descriptor_, fmt::format("{}{} {}… {}s", kClearLine,
                                       kSpinner[frame % kSpinner.size()], label_, seconds.count()));
    // Waiting releases the mutex, which lets the destructor set the flag.
    wake_.wait_for(lock, kRedrawInterval, [this] { return stopping_; });
  }
}

}  // namespace quorvane
