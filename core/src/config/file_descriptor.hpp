#pragma once

#include <unistd.h>

#include <string>
#include <string_view>

namespace quorvane {

// Owns a POSIX file descriptor and closes it once.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { close(); }
  int get() const { return fd_; }
  // Closing can report a late write error, so callers that wrote check it.
  int close() {
    if (fd_ < 0) {
      return 0;
    }
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// Writes all of `data`, again after interruptions; false on any other error.
bool write_all(int fd, std::string_view data);

// Appends everything up to the end of the input to `text`; false when a read
// fails (what came before stays appended).
bool read_all(int fd, std::string& text);

// Reads until the end of the input; an error ends it like the end would.
std::string read_to_end(int fd);

}  // namespace quorvane
