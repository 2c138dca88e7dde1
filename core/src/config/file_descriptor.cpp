/*
 * Repeats read and write calls until the data or the input is used up, because one call may move
 * only part of it.
 */
#include "config/file_descriptor.hpp"

#include <cerrno>

namespace quorvane {

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    // A short write leaves the rest in `data` for the next round.
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool read_all(int fd, std::string& text) {
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      // A count of 0 is the end of the input and a success; a negative one is a read error.
      return count == 0;
    }
    text.append(buffer, static_cast<std::size_t>(count));
  }
}

std::string read_to_end(int fd) {
  std::string text;
  read_all(fd, text);
  return text;
}

}  // namespace quorvane
