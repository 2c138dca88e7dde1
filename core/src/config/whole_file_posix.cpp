#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "config/user_folders.hpp"
#include "config/whole_file.hpp"

namespace quorvane {

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  const auto fail = [&](const std::string& reason) {
    return BrokerError::config(fmt::format("Failed to read {}: {}", path_text(path), reason));
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return fail(std::generic_category().message(errno));
  }
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) {
      break;
    }
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      const int read_error = errno;
      ::close(fd);
      return fail(std::generic_category().message(read_error));
    }
    text.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return text;
}

}  // namespace quorvane
