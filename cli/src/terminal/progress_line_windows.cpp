// The progress line in a Windows console: redrawn in place with the
// console's virtual-terminal sequences. Text that others write meanwhile is
// not relayed around it.
#include <io.h>
#include <windows.h>

#include <string_view>

#include "terminal/progress_line.hpp"

namespace quorvane {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
constexpr auto kStopCheckInterval = std::chrono::milliseconds(25);
// Back to the start of the line and erase it.
constexpr std::string_view kClearLine = "\r\033[K";

// Best effort: a progress line that cannot be written is no failure.
void write_all(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const int written = ::_write(descriptor, text.data(), static_cast<unsigned>(text.size()));
    if (written <= 0) {
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Whether the descriptor is a console that understands the sequences (every
// console of Windows 10, once asked).
bool console_with_sequences(int descriptor) {
  if (::_isatty(descriptor) == 0) {
    return false;
  }
  const auto console = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &mode)) {
    return false;
  }
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         ::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace

ProgressLine::ProgressLine(std::string label, int descriptor)
    : label_(std::move(label)),
      descriptor_(descriptor),
      started_(std::chrono::steady_clock::now()) {
  if (!console_with_sequences(descriptor_)) {
    return;
  }
  thread_ = std::thread([this] { relay_until_stopped(); });
}

ProgressLine::~ProgressLine() {
  if (!thread_.joinable()) {
    return;
  }
  stopping_ = true;
  thread_.join();
}

void ProgressLine::relay_until_stopped() {
  auto next_draw = std::chrono::steady_clock::now();
  for (std::size_t frame = 0; !stopping_;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= next_draw) {
      const auto waited = std::chrono::duration_cast<std::chrono::seconds>(now - started_);
      write_all(descriptor_,
                std::string(kClearLine) + progress_frame_text(frame++, label_, waited));
      next_draw = now + kRedrawInterval;
    }
    std::this_thread::sleep_for(kStopCheckInterval);
  }
  write_all(descriptor_, kClearLine);
}

}  // namespace quorvane
