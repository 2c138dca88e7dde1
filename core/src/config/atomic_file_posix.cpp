// The atomic replace on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "config/atomic_file.hpp"
#include "config/file_descriptor.hpp"

namespace quorvane {

namespace {

// Call it straight after the failing call, before another one changes errno.
std::string errno_text() {
  return std::generic_category().message(errno);
}

// Writes the temporary file completely; returns the reason on failure.
Result<void> write_temporary(FileDescriptor& file, std::string_view contents, mode_t mode) {
  // The chain stops at the first failure, so later steps cannot overwrite its errno. The mode is
  // set before any contents are written, and close is checked because some file systems report a
  // write error only there.
  if (::fchmod(file.get(), mode) != 0 || !write_all(file.get(), contents) ||
      ::fsync(file.get()) != 0 || file.close() != 0) {
    return BrokerError::config(errno_text());
  }
  return {};
}

// Makes the rename itself durable.
void sync_folder(const std::filesystem::path& folder) {
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) {
    ::fsync(dir.get());
  }
}

}  // namespace

Result<void> replace_resolved_file(const std::filesystem::path& target,
                                   const std::filesystem::path& folder, std::string_view contents) {
  // A new file is for its owner alone (0600). For an existing one the mask drops the file-type
  // bits: 0100644 becomes 0644.
  mode_t mode = S_IRUSR | S_IWUSR;
  struct stat old_file {};
  if (::stat(target.c_str(), &old_file) == 0) {
    mode = old_file.st_mode & 07777;
  }
  // The same folder keeps the rename within one file system. mkostemp overwrites the X's in this
  // string, which then holds the real name.
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (file.get() < 0) {
    return BrokerError::config(errno_text());
  }
  auto written = write_temporary(file, contents, mode);
  if (!written) {
    ::unlink(temporary.c_str());
    return written;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    // Taken before unlink, which may change errno.
    const std::string reason = errno_text();
    ::unlink(temporary.c_str());
    return BrokerError::config(reason);
  }
  sync_folder(folder);
  return {};
}

}  // namespace quorvane
