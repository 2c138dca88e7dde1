// The journal's file on Windows. Its folder, the file and the lock file are
// created with a protected access list for the user alone, as 0700 and 0600
// are elsewhere, whatever the folder above them lets others do.
#include <fmt/format.h>
#include <windows.h>

#include <algorithm>
#include <array>

#include "config/user_folders.hpp"
#include "config/user_only_access.hpp"
#include "orders/journal_file.hpp"
#include "text/windows_text.hpp"

namespace quorvane {

namespace {

BrokerError file_error(const std::filesystem::path& path, DWORD code) {
  return BrokerError::io(fmt::format("{}: {}", path_text(path), windows_error_text(code)));
}

// Owns one Windows handle and closes it at the end of its scope, so each early return in this file
// releases what it opened. Copying is forbidden because two owners would close the same handle
// twice.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) {
      ::CloseHandle(handle_);
    }
  }
  HANDLE get() const { return handle_; }
  // CreateFileW reports failure with INVALID_HANDLE_VALUE, not with null.
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Reads exactly `size` bytes at `offset`; fewer bytes count as a failure. On a handle opened for
// synchronous use this also moves the file pointer, so a later write has to set its own position.
bool read_at(HANDLE file, char* buffer, DWORD size, LONGLONG offset) {
  OVERLAPPED at{};
  // The 64-bit offset is split into two halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD count = 0;
  return ::ReadFile(file, buffer, size, &count, &at) && count == size;
}

bool truncate_at(HANDLE file, LONGLONG size) {
  LARGE_INTEGER position{};
  position.QuadPart = size;
  return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

// Where the whole lines of a file of `size` bytes end: after its last line
// end, or 0. Reads backwards from the end, so only the torn line is read.
Result<LONGLONG> whole_lines_end(HANDLE file, LONGLONG size, const std::filesystem::path& path) {
  std::array<char, 65536> buffer{};
  LONGLONG end = size;
  while (end > 0) {
    // A file of 100000 bytes is read from 34464 to its end first, then from 0 to 34464 if no line
    // end was found.
    const LONGLONG start = std::max<LONGLONG>(0, end - static_cast<LONGLONG>(buffer.size()));
    const auto wanted = static_cast<DWORD>(end - start);
    if (!read_at(file, buffer.data(), wanted, start)) {
      return file_error(path, ::GetLastError());
    }
    // A block shorter than the buffer fills only its front, so the backward search skips the
    // unused tail, which may hold bytes of the block read before.
    const auto found = std::find(buffer.rbegin() + (buffer.size() - wanted), buffer.rend(), '\n');
    if (found != buffer.rend()) {
      // The distance to rend() is the index of the line end plus one: found at index 9, it gives
      // start + 10, just past it.
      return start + static_cast<LONGLONG>(buffer.rend() - found);
    }
    end = start;
  }
  return LONGLONG{0};
}

}  // namespace

Result<void> append_journal_line(const std::filesystem::path& path, std::string_view line) {
  auto access = UserOnlyAccess::create(UserOnlyTarget::File);
  if (!access) {
    return BrokerError::io(fmt::format("{}: {}", path_text(path), access.error().message()));
  }
  std::filesystem::path lock_path = path;
  lock_path += ".lock";
  // Shared for reading and writing so that other runs can open the lock file too and wait at
  // LockFileEx instead of failing here. The handle is declared before the journal's, so on return
  // the journal is closed first and the lock let go last.
  Handle lock(::CreateFileW(lock_path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, access->attributes(), OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!lock.valid()) {
    return file_error(lock_path, ::GetLastError());
  }
  OVERLAPPED whole{};
  // Without the flag to fail at once, this call waits for its turn. The range may reach past the
  // end of the file, so an empty lock file will do.
  if (!::LockFileEx(lock.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    return file_error(lock_path, ::GetLastError());
  }
  // The access list counts only when the file is created; OPEN_ALWAYS leaves that of an existing
  // file as it is.
  Handle file(::CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                            access->attributes(), OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    return file_error(path, ::GetLastError());
  }
  LARGE_INTEGER length{};
  if (!::GetFileSizeEx(file.get(), &length)) {
    return file_error(path, ::GetLastError());
  }
  LONGLONG size = length.QuadPart;
  if (size > 0) {
    char last = 0;
    if (!read_at(file.get(), &last, 1, size - 1)) {
      return file_error(path, ::GetLastError());
    }
    if (last != '\n') {
      auto end = whole_lines_end(file.get(), size, path);
      if (!end) {
        return std::move(end).error();
      }
      if (!truncate_at(file.get(), *end)) {
        return file_error(path, ::GetLastError());
      }
      size = *end;
    }
  }
  // One write at the end: the line goes in whole or, when the write stops
  // short (a full disk), is taken out again.
  LARGE_INTEGER position{};
  // `size` is the end after any torn line was cut off, and also the length to go back to if the
  // write fails.
  position.QuadPart = size;
  DWORD written = 0;
  if (!::SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN) ||
      !::WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
      written != line.size()) {
    // The error code is taken before truncate_at, whose own calls could replace it.
    const DWORD code = written != line.size() && ::GetLastError() == ERROR_SUCCESS
                           ? ERROR_DISK_FULL
                           : ::GetLastError();
    truncate_at(file.get(), size);
    return file_error(path, code);
  }
  if (!::FlushFileBuffers(file.get())) {
    return file_error(path, ::GetLastError());
  }
  return {};
}

Result<void> create_user_only_folder(const std::filesystem::path& folder) {
  auto access = UserOnlyAccess::create(UserOnlyTarget::Folder);
  if (!access) {
    return BrokerError::io(fmt::format("{}: {}", path_text(folder), access.error().message()));
  }
  // A folder that is already there counts as success, so two runs creating it at the same time
  // both go on.
  if (!::CreateDirectoryW(folder.wstring().c_str(), access->attributes()) &&
      ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return file_error(folder, ::GetLastError());
  }
  return {};
}

}  // namespace quorvane
