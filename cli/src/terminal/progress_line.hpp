#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <thread>

namespace quorvane {

// A one-line progress indicator while the program waits ("⠋ Connecting… 3s"),
// redrawn a few times a second by a small thread and wiped when the object
// goes. It writes nothing at all when the descriptor is not a terminal, so
// piped or logged standard error never sees it. While it is shown, whatever
// else is written to the descriptor (the "[ibkr]" lines of the connector's
// threads, say) passes through it: the line is wiped first, the text written,
// and the line drawn again below it, so no text lands on the progress line.
// One file per platform: progress_line_posix.cpp, progress_line_windows.cpp
// (which redraws the line but does not relay other writers' text).
class ProgressLine {
 public:
  explicit ProgressLine(std::string label, int descriptor = STDERR_FILENO);
  // Stops the thread, lets through what was still written, joins the thread
  // and wipes the line.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

 private:
  void relay_until_stopped();

  std::string label_;
  int descriptor_;
  std::chrono::steady_clock::time_point started_;
  int terminal_ = -1;    // the terminal itself, while the descriptor is the relay
  int relay_read_ = -1;  // what others write to the descriptor
  int wake_read_ = -1;   // a byte here stops the thread
  int wake_write_ = -1;
  std::atomic<bool> stopping_{false};  // where no wake descriptor serves
  std::thread thread_;
};

// The text of one frame: "⠋ Connecting… 3s".
std::string progress_frame_text(std::size_t frame, std::string_view label,
                                std::chrono::seconds waited);

}  // namespace quorvane
