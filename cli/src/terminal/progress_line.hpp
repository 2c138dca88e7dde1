#pragma once

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace quorvane {

// A one-line progress indicator while the program waits ("⠋ Connecting… 3s"),
// redrawn a few times a second by a small thread and wiped when the object
// goes. It writes nothing at all when the descriptor is not a terminal, so
// piped or logged standard error never sees it.
class ProgressLine {
 public:
  explicit ProgressLine(std::string label, int descriptor = STDERR_FILENO);
  // Stops the thread, joins it and clears the line.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

 private:
  void draw_until_stopped();

  std::string label_;
  int descriptor_;
  std::chrono::steady_clock::time_point started_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quorvane
