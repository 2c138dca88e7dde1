/*
 * Builds the text of one progress frame, without any cursor control.
 */
#include "terminal/progress_line.hpp"

#include <fmt/format.h>

#include <array>

namespace quorvane {

namespace {

constexpr std::array<std::string_view, 10> kSpinner = {"⠋", "⠙", "⠹", "⠸", "⠼",
                                                       "⠴", "⠦", "⠧", "⠇", "⠏"};

}  // namespace

std::string progress_frame_text(std::size_t frame, std::string_view label,
                                std::chrono::seconds waited) {
  // The remainder lets the frame number keep growing: frame 12 shows the spinner character at
  // index 2.
  return fmt::format("{} {}… {}s", kSpinner[frame % kSpinner.size()], label, waited.count());
}

}  // namespace quorvane
