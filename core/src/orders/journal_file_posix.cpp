#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

#include "config/file_descriptor.hpp"
#include "orders/journal_file.hpp"

namespace quorvane {

namespace {

BrokerError file_error(const std::filesystem::path& path, int error) {
  return BrokerError::io(fmt::format("{}: {}", path.string(),
                                     std::error_code(error, std::generic_category()).message()));
}

// Where the whole lines of a file of `size` bytes end: after its last line
// end, or 0. Reads backwards from the end, so only the torn line is read.
Result<off_t> whole_lines_end(int fd, off_t size, const std::filesystem::path& path) {
  std::array<char, 65536> buffer{};
  off_t end = size;
  while (end > 0) {
    const off_t start = std::max<off_t>(0, end - static_cast<off_t>(buffer.size()));
    const auto wanted = static_cast<std::size_t>(end - start);
    const ssize_t count = ::pread(fd, buffer.data(), wanted, start);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count != static_cast<ssize_t>(wanted)) {
      return file_error(path, count < 0 ? errno : EIO);
    }
    const auto found = std::find(
        buffer.rbegin() + static_cast<std::ptrdiff_t>(buffer.size() - wanted), buffer.rend(), '\n');
    if (found != buffer.rend()) {
      return start + static_cast<off_t>(buffer.rend() - found);
    }
    end = start;
  }
  return off_t{0};
}

}  // namespace

Result<void> append_journal_line(const std::filesystem::path& path, std::string_view line) {
  // Every run takes this lock, also the earlier ones that replaced the
  // journal whole: an append never lands in a file about to be replaced.
  const std::filesystem::path lock_path = path.string() + ".lock";
  FileDescriptor lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.get() < 0) {
    return file_error(lock_path, errno);
  }
  while (::flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) {
      return file_error(lock_path, errno);
    }
  }
  FileDescriptor file(
      ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (file.get() < 0) {
    return file_error(path, errno);
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    return file_error(path, errno);
  }
  off_t size = info.st_size;
  if (size > 0) {
    char last = 0;
    if (::pread(file.get(), &last, 1, size - 1) != 1) {
      return file_error(path, errno);
    }
    if (last != '\n') {
      auto end = whole_lines_end(file.get(), size, path);
      if (!end) {
        return std::move(end).error();
      }
      if (::ftruncate(file.get(), *end) != 0) {
        return file_error(path, errno);
      }
      size = *end;
    }
  }
  // One write: the line goes in at the end whole or, when the write stops
  // short (a full disk), is taken out again.
  const ssize_t written = ::write(file.get(), line.data(), line.size());
  if (written != static_cast<ssize_t>(line.size())) {
    const int error = written < 0 ? errno : ENOSPC;
    (void)::ftruncate(file.get(), size);
    return file_error(path, error);
  }
  if (::fsync(file.get()) != 0 || file.close() != 0) {
    return file_error(path, errno);
  }
  if (size == 0) {
    // A new file: its name must reach the disk as well.
    FileDescriptor folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) {
      (void)::fsync(folder.get());
    }
  }
  return {};
}

Result<void> create_user_only_folder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return file_error(folder, errno);
  }
  return {};
}

}  // namespace quorvane
